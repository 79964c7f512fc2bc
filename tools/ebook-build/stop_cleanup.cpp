#include "ebook-build/stop_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace ebook {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct StopState {
  std::mutex mutex;
  std::vector<std::string> incomplete;
  int progress_fd = -1;
  size_t progress_length = 0;
};

// Never destroyed: a stop may come while the program's statics are being torn down.
StopState& State() {
  static StopState* state = new StopState;
  return *state;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

[[noreturn]] void StopWith(int signal_number) {
  StopState& state = State();
  // Kept locked: nothing is created, renamed or drawn any more.
  state.mutex.lock();
  for (const std::string& path : state.incomplete) ::unlink(path.c_str());
  if (state.progress_fd >= 0 && state.progress_length > 0) {
    WriteAll(state.progress_fd, "\r" + std::string(state.progress_length, ' ') + "\r");
  }
  // Ended by the signal itself, so that the caller sees how the program stopped.
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

}  // namespace

void CleanUpOnStopSignals() {
  sigset_t waited;
  sigemptyset(&waited);
  for (const int signal_number : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
      continue;
    sigaddset(&waited, signal_number);
  }
  ::pthread_sigmask(SIG_BLOCK, &waited, nullptr);
  std::thread([waited] {
    int signal_number = 0;
    while (::sigwait(&waited, &signal_number) != 0) {
    }
    StopWith(signal_number);
  }).detach();
}

sigset_t MaskWithoutStopSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  for (const int signal_number : kStopSignals) sigdelset(&mask, signal_number);
  return mask;
}

StopHold::StopHold() {
  State().mutex.lock();
}

StopHold::~StopHold() {
  State().mutex.unlock();
}

void StopHold::remove_on_stop(const std::string& path) {
  State().incomplete.push_back(path);
}

void StopHold::keep_on_stop(const std::string& path) {
  std::vector<std::string>& incomplete = State().incomplete;
  const auto it = std::find(incomplete.begin(), incomplete.end(), path);
  if (it != incomplete.end()) incomplete.erase(it);
}

void StopHold::progress_line(int fd, size_t length) {
  State().progress_fd = fd;
  State().progress_length = length;
}

}  // namespace ebook
