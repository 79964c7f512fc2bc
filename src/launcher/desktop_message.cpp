#include "launcher/desktop_message.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "launcher/dialog_environment.h"

namespace ebook {

namespace {

constexpr char kTitle[] = "ebook";
// xmessage draws each line as given.
constexpr size_t kXmessageColumns = 72;

// Runs a message program found on PATH (no shell: the text is one argument, or `input` on its
// standard input); whether it showed: it ran and ended by itself, not as a program that is not
// there (127) or cannot load.
bool RunMessageProgram(std::vector<std::string> words, const std::string& input = {}) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  }
  pid_t child = 0;
  const int spawned =
      ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), DialogEnvironment());
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_ends[0] >= 0) {
    ::close(pipe_ends[0]);
    // The text is far smaller than a pipe holds.
    if (spawned == 0) {
      [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], input.data(), input.size());
    }
    ::close(pipe_ends[1]);
  }
  if (spawned != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

// Lines of at most kXmessageColumns, broken at blanks; the text's own line breaks are kept.
std::string Wrapped(const std::string& text) {
  std::string out;
  size_t line_start = 0;
  size_t last_blank = std::string::npos;
  for (char c : text) {
    if (c == '\n') {
      out += c;
      line_start = out.size();
      last_blank = std::string::npos;
      continue;
    }
    out += c;
    if (c == ' ') last_blank = out.size() - 1;
    if (out.size() - line_start > kXmessageColumns && last_blank != std::string::npos) {
      out[last_blank] = '\n';
      line_start = last_blank + 1;
      last_blank = std::string::npos;
    }
  }
  return out + "\n";
}

}  // namespace

void ShowLauncherError(const std::string& text) {
  std::fprintf(stderr, "ebook: %s\n", text.c_str());
  std::fflush(stderr);
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if ((x_display == nullptr || *x_display == '\0') &&
      (wayland_display == nullptr || *wayland_display == '\0'))
    return;
  // The text is plain: names in it must not be read as markup.
  if (RunMessageProgram({"zenity", "--error", "--no-markup", "--title", kTitle, "--text", text}))
    return;
  if (RunMessageProgram({"kdialog", "--title", kTitle, "--error", text})) return;
  // From its standard input: a text that begins with "-" is not taken for an option.
  RunMessageProgram({"xmessage", "-center", "-title", kTitle, "-file", "-"}, Wrapped(text));
}

}  // namespace ebook
