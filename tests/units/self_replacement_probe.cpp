// Runs the start-up step the way the viewer does, then appends one line about what it saw to
// probe.log in its own folder, so tests can follow a chain of real processes.
//   name=<own file name>\targs=<arguments joined by '|'>\toutcome=<continue|quit>\tcwd=<folder>
//   \tsid=<session id>
// SELF_REPLACEMENT_PROBE_WAIT_MS sets the deletion wait limit.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_files.h"
#include "platform/processes.h"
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
  const std::string name = std::filesystem::path(ebook::OwnExecutablePath()).filename().string();
  const std::string folder = ebook::OwnExecutableFolder();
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
  std::string joined;
  for (const std::string& arg : args) joined += (joined.empty() ? "" : "|") + arg;
  const std::string line = "name=" + name + "\targs=" + joined + "\toutcome=" + outcome +
                           "\tcwd=" + ebook::CurrentFolder() +
                           "\tsid=" + std::to_string(::getsid(0)) + "\n";
  if (!AppendLine(folder + "/probe.log", line)) return 2;
  return outcome == "error" ? 1 : 0;
}
