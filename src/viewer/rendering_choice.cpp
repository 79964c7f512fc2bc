#include "viewer/rendering_choice.h"

#include <cstdio>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "platform/application_layer.h"

namespace ebook {

namespace {

// The application made the context the engine shares with the widgets; one that was refused
// is not valid. A driver may give one that cannot be made current: that is tried too, on it
// (a context of its own would cost a second driver start).
bool OpenGlWorks() {
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (shared == nullptr || !shared->isValid()) return false;
  QOffscreenSurface surface;
  surface.setFormat(shared->format());
  surface.create();
  if (!surface.isValid() || !shared->makeCurrent(&surface)) return false;
  shared->doneCurrent();
  return true;
}

}  // namespace

void ChooseRendering() {
  if (!HasDisplay()) return;
  const QByteArray chosen = qgetenv("QT_QUICK_BACKEND");
  if (!chosen.isEmpty()) {
    std::fprintf(stderr, "ebook: drawing with the scene graph back end QT_QUICK_BACKEND=%s\n",
                 chosen.constData());
    return;
  }
  if (OpenGlWorks()) {
    std::fprintf(stderr, "ebook: drawing with OpenGL\n");
    return;
  }
  // The engine then leaves its GPU process out by itself (it has no context to share).
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  std::fprintf(stderr,
               "ebook: no OpenGL context can be made on this display (no driver for it?): the "
               "window and its pages are drawn in software\n");
}

}  // namespace ebook
