// The viewer's entry: the start-up steps of every module, then the main body.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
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
#include "runtime/damaged_book.h"
#include "runtime/reader_environment.h"
#include "units/exe_image.h"
#include "units/self_replacement.h"
#include "viewer/bb1.h"
#include "viewer/bb2.h"
#include "viewer/first_page_probe.h"
#include "viewer/program_icon.h"
#include "viewer/qt_paths_answer.h"
#include "viewer/qt_text.h"
#include "viewer/rendering_choice.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/given_book.h"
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
  return main_form.EndedByFailure() ? 1 : ebook::FirstPageProbeExitCode();
}

// The program's name for the desktop, whatever the book's file is called: the window's class
// (Qt's application name) and its instance name. Qt's X11 layer takes the instance name from
// "-name", else from the program's file name; other platforms leave the option on the command line.
char g_name_option[] = "-name";
char g_instance_name[] = "ebook";

std::vector<char*> WithInstanceName(int argc, char** argv) {
  std::vector<char*> with(argv, argv + argc);
  with.insert(with.begin() + (argc > 0 ? 1 : 0), {g_name_option, g_instance_name});
  with.push_back(nullptr);
  return with;
}

// The arguments after the program's name, without our own "-name" where Qt left it (known by its
// address, so that a reader's own option stays).
std::vector<std::string> ArgumentsLeft(const std::vector<char*>& qt_argv, int qt_argc) {
  std::vector<std::string> args;
  for (int i = 1; i < qt_argc; ++i) {
    if (qt_argv[i] == g_name_option && i + 1 < qt_argc && qt_argv[i + 1] == g_instance_name) {
      ++i;
      continue;
    }
    args.emplace_back(qt_argv[i]);
  }
  return args;
}

// Which file is the book. A program that carries a book is its own book, and its arguments are
// the book's. One that carries none (the installed viewer) reads the file named by its first
// argument, and the arguments after it are that book's. Returns false when the book's file is
// this program's own.
bool ChooseBookFile(std::vector<std::string>& args, std::string& book_name) {
  ebook::LoadExeImage();
  if (ebook::CarriesBook(ebook::ExeImage().bytes())) {
    ebook::CheckArchiveEnds(ebook::ExeImage().bytes(), ebook::ExeImage().region_begin());
    return false;
  }
  // A book cut inside its viewer, not a viewer without a book.
  ebook::CheckProgramWhole(ebook::ExeImage().bytes());
  if (args.empty()) throw ebook::NoBookGivenError();
  book_name = std::filesystem::path(args.front()).filename().string();
  ebook::SetBookFileDescriptor(ebook::OpenGivenBook(args.front()));
  args.erase(args.begin());
  // From here on the image is the given file's.
  ebook::ExeImage() = ebook::ArchiveImage();
  return true;
}

void ReportFailure(const std::string& text) {
  std::fprintf(stderr, "ebook: %s\n", text.c_str());
  if (ebook::HasDisplay()) {
    ebook::SetMessageBoxMode(ebook::MessageBoxMode::kShow);
    ebook::ShowErrorBox(ebook::ErrorBoxCaption(), ebook::BookText(text));
  }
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
  std::vector<char*> qt_argv = WithInstanceName(argc, argv);
  int qt_argc = static_cast<int>(qt_argv.size()) - 1;
  QApplication::setApplicationName(QString::fromLatin1(g_instance_name));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(g_instance_name));
  QApplication app(qt_argc, qt_argv.data());
  QApplication::setWindowIcon(ebook::ProgramIcon());
  // Qt has read the launcher's variables; what the viewer starts gets the reader's.
  if (portable) ebook::RestoreReaderEnvironment();
  // Before the first web view: where OpenGL fails, the window is drawn in software.
  ebook::ChooseRendering();
  // Closing the main window ends the program, whatever else is still open.
  QApplication::setQuitOnLastWindowClosed(false);
  // What Qt leaves of the command line after taking its own options.
  std::vector<std::string> args = ArgumentsLeft(qt_argv, qt_argc);
  if (!qEnvironmentVariableIsEmpty(ebook::kScreenshotVariable))
    ebook::SetMessageBoxMode(ebook::MessageBoxMode::kAutoDismiss);
  std::string book_name = std::filesystem::path(ebook::BookFilePath()).filename().string();
  try {
    const bool given_file = !portable && ChooseBookFile(args, book_name);
    if (ebook::RunArchiveStartupStep(
            args, ebook::ProcessMessages, ebook::kDeleteWaitLimitMs,
            given_file ? ebook::Replacement::kNever : ebook::Replacement::kAllowed) ==
        ebook::StartupOutcome::kQuitRequested)
      ebook::PostQuitMessage();
    const ebook::TeProtocolFactory factory;
    return RunMainBody(factory, args);
  } catch (const ebook::DamagedBookError& damage) {
    ReportFailure(ebook::DamagedBookText(book_name, damage));
    return 1;
  } catch (const std::exception& error) {
    ReportFailure(ebook::ReaderErrorText(error));
    return 1;
  }
}
