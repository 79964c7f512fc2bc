#include "engine/engine_process.h"

#include <unistd.h>

#include <QCoreApplication>

#include "engine/page_address.h"

namespace ebook {

void PrepareEngineProcess() {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The engine shares one GL context with the widgets; it must be asked for before the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterPageScheme();
}

}  // namespace ebook
