#include "viewer/page_folder_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <memory>
#include <vector>

#include <QSocketNotifier>

#include "units/temp_page_folder.h"

namespace ebook {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kSignalCount = std::size(kEndingSignals);

// The handler's only state. The pipe is kept for the whole process: a handler running on another
// thread may still write to it while the last guard goes.
std::atomic<int> signal_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free int");

extern "C" void OnEndingSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // A full pipe loses nothing that matters: one pending byte is enough to end the program.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe_write.load(), &byte, 1);
  errno = saved;
}

struct GuardState {
  int pipe_read = -1;
  std::vector<PageFolderGuard*> guards;
  std::unique_ptr<QSocketNotifier> notifier;
  struct sigaction previous[kSignalCount] = {};
  bool caught[kSignalCount] = {};
};

GuardState& State() {
  static GuardState state;
  return state;
}

bool OpenPipe() {
  GuardState& state = State();
  if (state.pipe_read >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  state.pipe_read = ends[0];
  signal_pipe_write.store(ends[1]);
  return true;
}

// The signal numbers written since the last look, oldest first.
std::vector<int> TakePendingSignals() {
  std::vector<int> pending;
  const int fd = State().pipe_read;
  if (fd < 0) return pending;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.insert(pending.end(), bytes, bytes + n);
  }
  return pending;
}

void RemoveGuardedFolders() {
  for (const PageFolderGuard* guard : State().guards) {
    if (guard->guarded().empty()) continue;
    guard->StopWriters();
    RemoveTempPageFolder(guard->guarded());
  }
}

// Ends the program as the signal's default action does, so whoever started it sees the signal.
[[noreturn]] void EndAsSignalled(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);
}

void OnSignalsPending() {
  const std::vector<int> pending = TakePendingSignals();
  if (pending.empty()) return;
  RemoveGuardedFolders();
  EndAsSignalled(pending.front());
}

void InstallHandlers() {
  GuardState& state = State();
  if (!OpenPipe()) return;  // then the signals keep their default action, the folder stays
  state.notifier = std::make_unique<QSocketNotifier>(state.pipe_read, QSocketNotifier::Read);
  QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] { OnSignalsPending(); });
  for (size_t i = 0; i < kSignalCount; ++i) {
    state.caught[i] = false;
    if (::sigaction(kEndingSignals[i], nullptr, &state.previous[i]) != 0) continue;
    if (state.previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    state.caught[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  GuardState& state = State();
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (state.caught[i]) ::sigaction(kEndingSignals[i], &state.previous[i], nullptr);
    state.caught[i] = false;
  }
  state.notifier.reset();
}

}  // namespace

PageFolderGuard::PageFolderGuard(QObject* parent) : QObject(parent) {
  GuardState& state = State();
  if (state.guards.empty()) InstallHandlers();
  state.guards.push_back(this);
}

PageFolderGuard::~PageFolderGuard() {
  GuardState& state = State();
  if (state.guards.size() == 1) {
    RestoreHandlers();
    // Caught after the last look of the event loop: this folder goes, then the program.
    const std::vector<int> pending = TakePendingSignals();
    if (!pending.empty()) {
      RemoveGuardedFolders();
      EndAsSignalled(pending.front());
    }
  }
  state.guards.erase(std::remove(state.guards.begin(), state.guards.end(), this),
                     state.guards.end());
}

}  // namespace ebook
