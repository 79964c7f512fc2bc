#include "launcher/desktop_message.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace ebook {

namespace {

constexpr char kTitle[] = "ebook";

// Runs a message program found on PATH (no shell: the text is one argument); whether it ran.
bool RunMessageProgram(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // 127: the program was not there after all.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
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
  RunMessageProgram({"xmessage", "-center", "-title", kTitle, text});
}

}  // namespace ebook
