#include "chromium_print.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "renderer_watch.h"

namespace ebook::bench {

namespace fs = std::filesystem;

std::optional<std::string> FindChromium() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string folders = path;
  for (const char* name : {"chromium", "chromium-browser"}) {
    size_t at = 0;
    while (at <= folders.size()) {
      size_t end = folders.find(':', at);
      if (end == std::string::npos) end = folders.size();
      const fs::path candidate = fs::path(folders.substr(at, end - at)) / name;
      if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate.string();
      at = end + 1;
    }
  }
  return std::nullopt;
}

ChromiumPrint RunChromiumPrint(const std::string& chromium, const std::string& address,
                               const std::string& pdf, const std::string& work_folder) {
  ChromiumPrint result;
  const fs::path profile = fs::path(work_folder) / "chromium-profile";
  std::error_code ignored;
  fs::remove_all(profile, ignored);
  fs::remove(pdf, ignored);
  std::vector<std::string> arguments = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + profile.string(),
                                        "--print-to-pdf=" + pdf};
  // Chromium refuses to start as root with its sandbox.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back(address);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  {
    RendererWatch watch(child, 5);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.page_peak_kb = watch.renderer_peak_kb();
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.pdf_bytes = fs::exists(pdf) ? static_cast<long>(fs::file_size(pdf, ignored)) : 0;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.pdf_bytes > 0;
  fs::remove_all(profile, ignored);
  return result;
}

}  // namespace ebook::bench
