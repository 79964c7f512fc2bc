#include "os/case_folded_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "os/ascii_case.h"

namespace ebook {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The entry of `folder` that matches `name` without regard to case; the first one in the
// folder's order when several do.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  while (const dirent* entry = readdir(dir.get())) {
    if (SameIgnoringCase(entry->d_name, name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindPathIgnoringCase(const std::string& folder,
                                                std::string_view relative) {
  std::string path = folder;
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t at = 0;
  while (at <= relative.size()) {
    size_t end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view component = relative.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;  // never leave the folder
    const std::string as_written = path + "/" + std::string(component);
    if (Exists(as_written)) {
      path = as_written;
      continue;
    }
    // The root folder is "/" even though the path is kept without its trailing "/".
    std::optional<std::string> found = FindEntry(path.empty() ? "/" : path, component);
    if (!found) return std::nullopt;
    path += "/" + *found;
  }
  return path;
}

}  // namespace ebook
