#pragma once
// What the fuzz targets share: a check that stops the run, and a fresh folder of the process's own.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ebook::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

namespace detail {

inline std::filesystem::path& SandboxToRemove() {
  static std::filesystem::path path;
  return path;
}

inline void RemoveSandbox() {
  std::error_code ignored;
  if (!SandboxToRemove().empty()) std::filesystem::remove_all(SandboxToRemove(), ignored);
}

// Memory where the system has it as a file system: the targets write a book and its pages for
// every input, and a disk would make that the cost of the run.
inline std::filesystem::path SandboxParent() {
  struct stat info {};
  if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace detail

// An empty folder `<name>-<pid>`, readable by this user alone, in memory where the system offers a
// file system there (/dev/shm), otherwise in the temporary folder (TMPDIR), made anew. It goes
// when the run ends (libFuzzer ends a timed run with exit()); folders of earlier runs of the same
// target whose process is gone (killed, crashed) go when the next one starts.
inline std::filesystem::path FreshSandbox(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path parent = detail::SandboxParent();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string left = entry.path().filename().string();
    if (!left.starts_with(name + "-")) continue;
    const std::string pid_text = left.substr(name.size() + 1);
    if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(pid_text.c_str(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      fs::remove_all(entry.path(), error);
  }
  fs::path path = parent / (name + "-" + std::to_string(getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  fs::permissions(path, fs::perms::owner_all);
  detail::SandboxToRemove() = path;
  std::atexit(detail::RemoveSandbox);
  return path;
}

}  // namespace ebook::fuzz
