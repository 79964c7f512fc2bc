#include "ebook-build/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ebook-build/runtime_gather_error.h"
#include "ebook-build/stop_cleanup.h"
#include "os/file_descriptor.h"

extern char** environ;

namespace ebook {

namespace {

// Both ends close on exec: other threads start programs too, and a child that inherited this
// pipe's write end would hold our reader open past this program's end.
void MakePipe(FileDescriptor& read_end, FileDescriptor& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw RuntimeGatherError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
}

std::vector<std::string> ChildEnvironment(const ProgramEnvironment& environment) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    const auto same_name = [&name](const std::string& other) {
      return other == name || other.substr(0, other.find('=')) == name;
    };
    if (std::any_of(environment.unset.begin(), environment.unset.end(), same_name)) continue;
    if (std::any_of(environment.set.begin(), environment.set.end(), same_name)) continue;
    result.push_back(variable);
  }
  result.insert(result.end(), environment.set.begin(), environment.set.end());
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int ExitStatus(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int WaitForExit(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitStatus(status);
}

// A program may close its output and still run: it gets what is left of the time.
bool WaitForExitUntil(pid_t child, std::chrono::steady_clock::time_point deadline, int& exit) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      exit = ExitStatus(status);
      return true;
    }
    if (done < 0 && errno != EINTR) {
      exit = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(1000);
  }
}

// Reads both pipes to their ends; false when the time ran out first.
bool ReadUntilClosed(FileDescriptor& out_fd, FileDescriptor& err_fd, ProgramOutput& output,
                     std::chrono::steady_clock::time_point deadline) {
  char buffer[65536];
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    pollfd fds[2] = {{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw RuntimeGatherError(std::string("poll failed: ") + std::strerror(errno));
    FileDescriptor* descriptors[2] = {&out_fd, &err_fd};
    std::string* texts[2] = {&output.out, &output.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        descriptors[i]->reset();
      }
    }
  }
  return true;
}

}  // namespace

ProgramOutput RunProgram(const std::vector<std::string>& argv,
                         const ProgramEnvironment& environment, std::chrono::milliseconds limit) {
  if (argv.empty()) throw RuntimeGatherError("no program to run");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  FileDescriptor out_read, out_write, err_read, err_write;
  MakePipe(out_read, out_write);
  MakePipe(err_read, err_write);
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), 2);

  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = ChildEnvironment(environment);
  std::vector<char*> argument_pointers = Pointers(arguments);
  std::vector<char*> variable_pointers = Pointers(variables);
  // The builder waits for its stop signals blocked (stop_cleanup.h); the program must not.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  const sigset_t mask = MaskWithoutStopSignals();
  ::posix_spawnattr_setsigmask(&attributes, &mask);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int failure = ::posix_spawnp(&child, arguments[0].c_str(), actions.get(), &attributes,
                                     argument_pointers.data(), variable_pointers.data());
  ::posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    throw RuntimeGatherError("cannot run " + argv[0] + ": " + std::strerror(failure));
  }
  out_write.reset();
  err_write.reset();

  ProgramOutput output;
  bool ended = false;
  try {
    ended = ReadUntilClosed(out_read, err_read, output, deadline);
  } catch (...) {
    ::kill(child, SIGKILL);
    WaitForExit(child);
    throw;
  }
  if (ended) ended = WaitForExitUntil(child, deadline, output.exit_status);
  if (!ended) {
    ::kill(child, SIGKILL);
    WaitForExit(child);
    throw RuntimeGatherError(argv[0] + " did not end within " + std::to_string(limit.count()) +
                             " ms");
  }
  return output;
}

}  // namespace ebook
