#include "traced_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "probe_line.h"
#include "process_tree.h"

extern char** environ;

namespace ebook::bench {
namespace {

using Clock = std::chrono::steady_clock;

// After the program's own process has ended, its helpers get this long to follow.
constexpr auto kHelpersGrace = std::chrono::seconds(10);

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (!overrides.count(name)) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Takes the ended descendants; false once none is left.
bool ReapOrphans() {
  for (;;) {
    const pid_t pid = waitpid(-1, nullptr, WNOHANG);
    if (pid > 0) continue;
    if (pid == 0) return true;
    if (errno == EINTR) continue;
    return false;  // ECHILD
  }
}

}  // namespace

bool BecomeSubreaper() {
  return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

TracedRun RunTraced(const std::vector<std::string>& arguments, const TraceOptions& options) {
  TracedRun run;
  if (arguments.empty()) return run;
  std::vector<std::string> argument_texts = arguments;
  std::vector<std::string> environment = EnvironmentWith(options.environment);
  std::vector<char*> argv = Pointers(argument_texts);
  std::vector<char*> envp = Pointers(environment);

  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) return run;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    close(error_pipe[0]);
    close(error_pipe[1]);
    return run;
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec. A group of its own, so that a program
    // that hangs is killed with everything it started.
    setpgid(0, 0);
    const int null_file = open("/dev/null", O_RDWR);
    if (null_file >= 0) {
      dup2(null_file, STDIN_FILENO);
      dup2(null_file, STDOUT_FILENO);
    }
    dup2(error_pipe[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(error_pipe[1]);
  setpgid(child, child);

  ProcessTreeSampler sampler(getpid());
  std::string pending;
  bool pipe_open = true;
  bool main_ended = false;
  bool killed = false;
  Clock::time_point main_end;
  const auto kill_all = [&] {
    if (killed) return;
    killed = true;
    kill(-child, SIGKILL);
    // Helpers that left the group.
    sampler.Sample();
    for (const pid_t pid : sampler.LivingMembers()) kill(pid, SIGKILL);
  };

  for (;;) {
    pollfd ready{error_pipe[0], POLLIN, 0};
    const int events = pipe_open ? poll(&ready, 1, options.sample_ms) : 0;
    if (!pipe_open) usleep(static_cast<useconds_t>(options.sample_ms) * 1000);
    if (events > 0) {
      char buffer[4096];
      const ssize_t got = read(error_pipe[0], buffer, sizeof buffer);
      const Clock::time_point arrived = Clock::now();
      if (got <= 0 && !(got < 0 && errno == EINTR)) pipe_open = false;
      if (got > 0) pending.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        const std::optional<ProbeReport> report =
            run.reported ? std::nullopt : ParseProbeLine(line);
        if (report) {
          run.reported = true;
          run.seconds_to_report = std::chrono::duration<double>(arrived - start).count();
          run.reported_ms = report->ms;
          run.address = report->address;
          run.width = report->width;
          run.height = report->height;
        } else {
          run.other_output += line + "\n";
        }
      }
    }
    sampler.Sample();

    if (!main_ended) {
      int status = 0;
      rusage usage{};
      const pid_t waited = wait4(child, &status, WNOHANG, &usage);
      if (waited == child || (waited < 0 && errno == ECHILD)) {
        main_ended = true;
        main_end = Clock::now();
        run.exit_status = waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.main_max_rss_kb = usage.ru_maxrss;
      }
    }
    // Orphans are taken only once the program itself has been waited for: a wait for any child
    // could take the program's own exit status (and its rusage) away.
    const bool descendants_left = main_ended ? ReapOrphans() : true;
    if (main_ended && !descendants_left && !pipe_open) break;

    const Clock::time_point now = Clock::now();
    if (!main_ended && now - start > std::chrono::milliseconds(options.timeout_ms)) kill_all();
    if (main_ended && now - main_end > kHelpersGrace) kill_all();
    // Killed helpers still hold the pipe open until they are gone; nothing more will be said.
    if (killed && main_ended && !descendants_left) break;
  }
  close(error_pipe[0]);
  if (!pending.empty()) run.other_output += pending + "\n";

  run.peak_rss_sum_kb = sampler.peak_rss_sum_kb();
  // The main process's own peak is known exactly; its last sample may be a few ms old.
  run.hwm_sum_kb = sampler.hwm_sum_kb() - sampler.hwm_kb(child) + run.main_max_rss_kb;
  run.processes = sampler.processes_seen();
  if (killed) run.exit_status = -1;
  return run;
}

}  // namespace ebook::bench
