// The whole launcher, as a reader starts a portable book: its boxes are the desktop's programs,
// run with the reader's own environment, the next one tried when one cannot start, none without
// a display; a damaged book says so in its box before anything is unpacked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "runtime_test_pack.h"
#include "units/archive_writer.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// A desktop program that writes down how it was started (and its standard input) and ends with
// `code`; builtins only, so it needs no PATH.
std::string FakeProgram(int code) {
  return "#!/bin/sh\n"
         "{\n"
         "  echo \"program ${0##*/}\"\n"
         "  for word in \"$@\"; do echo \"arg $word\"; done\n"
         "  echo \"LD_LIBRARY_PATH=${LD_LIBRARY_PATH-(unset)}\"\n"
         "  echo \"EBOOK_READER_LD_LIBRARY_PATH=${EBOOK_READER_LD_LIBRARY_PATH-(unset)}\"\n"
         "  while IFS= read -r line; do echo \"input $line\"; done\n"
         "} >>\"$LOG\"\n"
         "exit " +
         std::to_string(code) + "\n";
}

// The lines of `text` that begin with `start`.
std::vector<std::string> LinesOf(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class LauncherBoxes : public ::testing::Test {
 protected:
  LauncherBoxes() : bin_(scratch_.path() + "/bin"), log_(scratch_.path() + "/log") {
    std::string launcher;
    EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, launcher));
    // Its viewer is no program: the start fails after the launcher has set the runtime's
    // library path for it, which the box must not get.
    const std::string section = testing_support::MakePackSection(
        {{"ebook", "not a program", true}, {"lib/libsample.so.1", "library", false}});
    Bytes archive;
    AppendRecord(archive, "XSE1.KUVE", "[cSettings]\r\nhome=index.htm\r\n");
    AppendRecord(archive, "INDEX.HTM", "<p>first page</p>");
    book_ = scratch_.path() + "/Guide.book";
    const std::string bytes = AppendElfSection(launcher, kRuntimeSectionName, section) + archive;
    EXPECT_TRUE(WriteWholeFile(book_, bytes, 0755));
    cut_book_ = scratch_.path() + "/Cut.book";
    // Inside its runtime, as in a real book, where the runtime is nearly all of the file.
    EXPECT_TRUE(
        WriteWholeFile(cut_book_, bytes.substr(0, launcher.size() + section.size() / 2), 0755));
    fs::create_directories(bin_);
  }

  void AddProgram(const std::string& name, int code) {
    ASSERT_TRUE(WriteWholeFile(bin_ + "/" + name, FakeProgram(code), 0755));
  }

  // Starts `book` as the reader's desktop would; its stderr.
  std::string Start(const std::string& book, bool display) {
    std::vector<std::string> variables = {"PATH=" + bin_, "HOME=" + scratch_.path(),
                                          "XDG_CACHE_HOME=" + scratch_.path() + "/cache",
                                          "LD_LIBRARY_PATH=/reader/lib", "LOG=" + log_};
    if (display) variables.push_back("DISPLAY=:97");
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const std::string errors = scratch_.path() + "/stderr";
    const pid_t child = ::fork();
    if (child == 0) {
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int none = ::open("/dev/null", O_RDONLY);
      if (err < 0 || none < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::dup2(none, STDIN_FILENO) < 0)
        ::_exit(126);
      char* argv[] = {const_cast<char*>(book.c_str()), nullptr};
      ::execve(book.c_str(), argv, environment.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::string text;
    ReadWholeFile(errors, text);
    return text;
  }

  std::string Log() {
    std::string text;
    ReadWholeFile(log_, text);
    return text;
  }

  bool RuntimeUnpacked() {
    const std::string cache = scratch_.path() + "/cache/ebook";
    if (!fs::exists(cache)) return false;
    for (const auto& entry : fs::directory_iterator(cache)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("runtime-", 0) == 0 && name.find(".lock") == std::string::npos) return true;
    }
    return false;
  }

  testing_support::ScratchFolder scratch_;
  std::string bin_;
  std::string log_;
  std::string book_;
  std::string cut_book_;
};

TEST_F(LauncherBoxes, ZenityShowsProgressAndErrorWithTheReadersEnvironment) {
  AddProgram("zenity", 0);
  AddProgram("xmessage", 0);
  const std::string errors = Start(book_, true);
  EXPECT_NE(errors.find("cannot be started (Exec format error)"), std::string::npos) << errors;
  EXPECT_TRUE(RuntimeUnpacked());
  const std::string log = Log();
  const size_t progress = log.find("program zenity\narg --progress\n");
  const size_t error = log.find("program zenity\narg --error\n");
  EXPECT_NE(progress, std::string::npos) << log;
  EXPECT_NE(error, std::string::npos) << log;
  EXPECT_NE(log.find("arg Preparing Guide.book for its first start"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot be started (Exec format error)", error), std::string::npos) << log;
  // Both as the reader started the book: the reader's library path, no record of it.
  EXPECT_EQ(
      LinesOf(log, "LD_LIBRARY_PATH="),
      (std::vector<std::string>{"LD_LIBRARY_PATH=/reader/lib", "LD_LIBRARY_PATH=/reader/lib"}));
  EXPECT_EQ(LinesOf(log, "EBOOK_READER_"),
            (std::vector<std::string>{"EBOOK_READER_LD_LIBRARY_PATH=(unset)",
                                      "EBOOK_READER_LD_LIBRARY_PATH=(unset)"}));
  EXPECT_EQ(log.find("program xmessage"), std::string::npos) << log;
}

TEST_F(LauncherBoxes, WhenNoOtherBoxCanStartXmessageShowsTheTextWrapped) {
  const struct {
    const char* what;
    bool zenity;
  } cases[] = {{"no zenity and no kdialog", false}, {"a zenity that cannot load", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bin_);
    fs::remove(log_);
    fs::create_directories(bin_);
    if (c.zenity) AddProgram("zenity", 127);
    AddProgram("xmessage", 0);
    Start(book_, true);
    const std::string log = Log();
    const size_t box = log.find("program xmessage\n");
    ASSERT_NE(box, std::string::npos) << log;
    EXPECT_NE(log.find("arg -file\narg -\n", box), std::string::npos) << log;
    EXPECT_NE(log.find("input The book's viewer", box), std::string::npos) << log;
    EXPECT_NE(log.find("cannot be started (Exec format error).", box), std::string::npos) << log;
    EXPECT_NE(log.find("LD_LIBRARY_PATH=/reader/lib", box), std::string::npos) << log;
    // No line of the box is longer than a readable one, but for a single long word (a path).
    for (const std::string& line : LinesOf(log.substr(box), "input ")) {
      if (line.find(' ', 6) != std::string::npos) {
        EXPECT_LE(line.size() - 6, 72u) << line;
      }
    }
  }
}

TEST_F(LauncherBoxes, WithoutADisplayOnlyStderrSpeaksAndNothingIsUnpacked) {
  AddProgram("zenity", 0);
  AddProgram("xmessage", 0);
  const std::string errors = Start(book_, false);
  EXPECT_NE(errors.find("ebook: This book shows its pages in a window, and there is no desktop "
                        "here to show it in"),
            std::string::npos)
      << errors;
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(RuntimeUnpacked());
}

TEST_F(LauncherBoxes, ABookCutShortSaysSoInItsBoxAndUnpacksNothing) {
  AddProgram("zenity", 0);
  const std::string errors = Start(cut_book_, true);
  EXPECT_NE(errors.find("ebook: Cut.book is damaged or incomplete (it ends after "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Download or copy it again.\nFor the book's author: "), std::string::npos)
      << errors;
  const std::string log = Log();
  EXPECT_NE(log.find("arg Cut.book is damaged or incomplete (it ends after "), std::string::npos)
      << log;
  EXPECT_EQ(log.find("arg --progress"), std::string::npos) << log;
  EXPECT_FALSE(RuntimeUnpacked());
}

}  // namespace
}  // namespace ebook
