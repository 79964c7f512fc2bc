// Runs the start-up step the way the viewer does, then appends one line about what it saw to
// probe.log in its own folder, so tests can follow a chain of real processes.
//   name=<own file name>\targs=<arguments joined by '|'>\toutcome=<continue|quit>\tcwd=<folder>
//   \tsid=<session id>
// SELF_REPLACEMENT_PROBE_WAIT_MS sets the deletion wait limit. SELF_REPLACEMENT_PROBE_OWN_FILE
// "delete" or "replace" first does that to the probe's own file, then loads the image after the
// step and adds \tpage=<INDEX.HTM of the image> to the line.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "os/processes.h"
#include "units/exe_image.h"
#include "units/self_replacement.h"

namespace {

bool AppendLine(const std::string& path, const std::string& line) {
  // One write of the whole line: two probes of a chain may log at the same time.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Taken before the step: the next copy of a chain may delete this file while it still runs.
  const std::string name = std::filesystem::path(ebook::BookFilePath()).filename().string();
  const std::string folder = ebook::BookFileFolder();
  const char* own_file = std::getenv("SELF_REPLACEMENT_PROBE_OWN_FILE");
  const std::string own_path = ebook::BookFilePath();
  if (own_file != nullptr) {
    // Another program under the same name, or no file at all: the running copy must not care.
    if (::unlink(own_path.c_str()) != 0) return 3;
    if (std::string(own_file) == "replace" && !ebook::WriteWholeFile(own_path, "another file"))
      return 3;
  }
  uint32_t limit = ebook::kDeleteWaitLimitMs;
  if (const char* text = std::getenv("SELF_REPLACEMENT_PROBE_WAIT_MS")) {
    limit = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  }
  std::string outcome;
  try {
    const auto result = ebook::RunArchiveStartupStep(
        args, [] {}, limit);
    outcome = result == ebook::StartupOutcome::kContinue ? "continue" : "quit";
  } catch (const std::exception& error) {
    std::fprintf(stderr, "probe: %s\n", error.what());
    outcome = "error";
  }
  std::string page;
  if (own_file != nullptr) {
    try {
      ebook::LoadExeImage();
      ebook::GetRecord("INDEX.HTM", page);
    } catch (const std::exception& error) {
      page = std::string("error: ") + error.what();
    }
  }
  std::string joined;
  for (const std::string& arg : args) joined += (joined.empty() ? "" : "|") + arg;
  const std::string line = "name=" + name + "\targs=" + joined + "\toutcome=" + outcome +
                           "\tcwd=" + ebook::CurrentFolder() +
                           "\tsid=" + std::to_string(::getsid(0)) +
                           (own_file != nullptr ? "\tpage=" + page : "") + "\n";
  if (!AppendLine(folder + "/probe.log", line)) return 2;
  return outcome == "error" ? 1 : 0;
}
