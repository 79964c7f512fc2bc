// The viewer's entry: the start-up steps of every module, then the main body.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>

#include "engine/engine_process.h"
#include "os/os_files.h"
#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "protocol/te_protocol.h"
#include "runtime/book_handover.h"
#include "runtime/reader_environment.h"
#include "units/exe_image.h"
#include "units/self_replacement.h"
#include "viewer/bb1.h"
#include "viewer/bb2.h"
#include "viewer/first_page_probe.h"
#include "viewer/qt_paths_answer.h"
#include "viewer/qt_text.h"
#include "viewer/rendering_choice.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/splash_screen.h"
#include "viewer/window_screenshot.h"

namespace {

int RunMainBody(const ebook::TeProtocolFactory& factory, const std::vector<std::string>& args) {
  ebook::LoadExeImage();
  ebook::Bytes seconds;
  ebook::GetRecord("XSEI.KUVE", seconds);
  const bool show_splash = !seconds.empty();

  QPointer<ebook::TSplashScreen> splash;
  if (show_splash) {
    splash = new ebook::TSplashScreen();
    splash->resize(splash->PictureSize());
    splash->CentreOnScreen();
    splash->show();
    splash->raise();
  }
  // The application's initialisation registers no class object here: the factory is handed to
  // the main window directly.
  if (splash) splash->repaint();
  ebook::SetApplicationTitle(QString());

  ebook::TBB1 main_form(factory, args);
  QObject::connect(&main_form, &ebook::TBB1::Closed, qApp, &QCoreApplication::quit);
  ebook::TBB2 about_box;
  const QString screenshot = qEnvironmentVariable(ebook::kScreenshotVariable);
  if (!screenshot.isEmpty()) ebook::ArrangeScreenshot(main_form, screenshot);
  if (ebook::FirstPageProbeRequested()) ebook::ArmFirstPageProbe(main_form);
  main_form.ShowAsDesigned();

  // A quit already taken during the window's creation ends the program before its loop.
  if (!ebook::Terminated()) ebook::RunMessageLoop();
  delete splash.data();
  return ebook::FirstPageProbeExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  // The builder asks where this viewer's Qt lies; nothing else starts.
  if (ebook::AnswerQtPathsQuery()) return 0;
  // A copy restarted by the self-replacement inherits the replacer's stderr; once the replacer's
  // reader has gone, a line written there must fail, not end this copy.
  std::signal(SIGPIPE, SIG_IGN);
  // A portable book's launcher runs this viewer from the reader's cache and hands the book file
  // over: from here on that file is the book.
  bool portable = false;
  try {
    if (const auto book = ebook::TakeBookFromLauncher(ebook::ProgramFolder())) {
      ebook::SetBookFileDescriptor(*book);
      portable = true;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ebook: %s\n", error.what());
    return 1;
  }
  ebook::PrepareEngineProcess();
  QApplication app(argc, argv);
  // Qt has read the launcher's variables; what the viewer starts gets the reader's.
  if (portable) ebook::RestoreReaderEnvironment();
  // Before the first web view: where OpenGL fails, the window is drawn in software.
  ebook::ChooseRendering();
  // Closing the main window ends the program, whatever else is still open.
  QApplication::setQuitOnLastWindowClosed(false);
  // What Qt leaves of the command line after taking its own options.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!qEnvironmentVariableIsEmpty(ebook::kScreenshotVariable))
    ebook::SetMessageBoxMode(ebook::MessageBoxMode::kAutoDismiss);
  try {
    if (ebook::RunArchiveStartupStep(args, ebook::ProcessMessages) ==
        ebook::StartupOutcome::kQuitRequested)
      ebook::PostQuitMessage();
    const ebook::TeProtocolFactory factory;
    return RunMainBody(factory, args);
  } catch (const std::exception& error) {
    const std::string text = ebook::ReaderErrorText(error);
    std::fprintf(stderr, "ebook: %s\n", text.c_str());
    if (ebook::HasDisplay()) {
      ebook::SetMessageBoxMode(ebook::MessageBoxMode::kShow);
      ebook::ShowErrorBox(ebook::ErrorBoxCaption(), ebook::BookText(text));
    }
    return 1;
  }
}
