#include "platform/application_layer.h"

#include <optional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include "os/os_files.h"

namespace ebook {
namespace {

std::optional<QString>& StoredTitle() {
  static std::optional<QString> title;
  return title;
}

bool& MessageLoopRunning() {
  static bool running = false;
  return running;
}

bool& TerminatedFlag() {
  static bool terminated = false;
  return terminated;
}

}  // namespace

namespace {
// The book file's name: the program's own, or the file a launcher or the command line gave it.
QString ProgramFileTitle() {
  const std::string book = BookFilePath();
  const QString path = book.empty() ? QCoreApplication::applicationFilePath()
                                    : QString::fromLocal8Bit(book.data(), qsizetype(book.size()));
  return QFileInfo(path).completeBaseName();
}
}  // namespace

QString ApplicationTitle() {
  if (StoredTitle()) return *StoredTitle();
  return ProgramFileTitle();
}

QString ErrorBoxCaption() {
  const QString title = ApplicationTitle();
  return title.isEmpty() ? ProgramFileTitle() : title;
}

void SetApplicationTitle(const QString& title) {
  StoredTitle() = title;
  // Qt's own dialogs and the window list use the display name.
  QGuiApplication::setApplicationDisplayName(title);
}

void ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int RunMessageLoop() {
  MessageLoopRunning() = true;
  const int code = QCoreApplication::exec();
  MessageLoopRunning() = false;
  return code;
}

bool InMessageLoop() {
  return MessageLoopRunning() && QThread::currentThread()->loopLevel() == 1;
}

void PostQuitMessage() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        TerminatedFlag() = true;
        QCoreApplication::exit(0);
      },
      Qt::QueuedConnection);
}

bool Terminated() {
  return TerminatedFlag();
}
void ResetTerminated() {
  TerminatedFlag() = false;
}

bool HasDisplay() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace ebook
