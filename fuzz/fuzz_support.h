#pragma once
// What the fuzz targets share: a check that stops the run, and a fresh folder of the process's own.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ebook::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// An empty folder `<name>-<pid>` in the temporary folder (TMPDIR), made anew.
inline std::filesystem::path FreshSandbox(const std::string& name) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace ebook::fuzz
