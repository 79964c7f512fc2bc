/*
 * Runs zenity as a child process with a pulsing progress bar, holding the write end of the pipe
 * that is its standard input. Show starts the child and keeps its pid and that pipe end; Close
 * sends the final value, gives the child a moment to go and reaps it. The pid doubles as the
 * state: -1 means no window, so Close without a window does nothing.
 */
#include "launcher/first_start_progress.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "launcher/dialog_environment.h"

namespace ebook {

void FirstStartProgress::Show(const std::string& title, const std::string& text) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (window_ >= 0 ||
      ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')))
    return;
  int pipe_ends[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open; the copy that dup2 makes as standard input survives the exec.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  std::vector<std::string> words = {"zenity",       "--progress",  "--pulsate", "--no-cancel",
                                    "--auto-close", "--no-markup", "--title",   title,
                                    "--text",       text};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned =
      ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), DialogEnvironment());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[0]);
  if (spawned != 0) {
    ::close(pipe_ends[1]);
    return;
  }
  // Set only after a successful start, so Close never signals or waits for a child that does not
  // exist.
  window_ = child;
  feed_ = pipe_ends[1];
}

void FirstStartProgress::Close() {
  if (window_ < 0) return;
  // A window program that has already gone must not end the launcher with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const char done[] = "100\n";
  [[maybe_unused]] const ssize_t written = ::write(feed_, done, sizeof done - 1);
  ::close(feed_);
  ::sigaction(SIGPIPE, &previous, nullptr);
  // It closes itself at 100; one that does not within half a second is ended.
  for (int i = 0; i < 50; ++i) {
    // This also reaps the child, so the kill below cannot hit a pid that has been given to another
    // process.
    if (::waitpid(window_, nullptr, WNOHANG) == window_) {
      window_ = -1;
      return;
    }
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(window_, SIGTERM);
  ::waitpid(window_, nullptr, 0);
  window_ = -1;
}

}  // namespace ebook
