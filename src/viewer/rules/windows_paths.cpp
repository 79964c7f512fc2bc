#include "viewer/rules/windows_paths.h"

#include <sys/stat.h>

#include <filesystem>

#include "os/case_folded_path.h"
#include "os/os_files.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, at)) {
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string MountPointOf(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0) return {};
  fs::path current = fs::path(folder).lexically_normal();
  while (current.has_relative_path() && current.filename().empty())
    current = current.parent_path();  // "a/b/" -> "a/b"
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    struct stat parent_info {};
    if (::stat(parent.c_str(), &parent_info) != 0 || parent_info.st_dev != info.st_dev) break;
    current = parent;
  }
  const std::string mount = current.string();
  return mount == "/" ? std::string() : mount;
}

std::string FillPlaceholders(std::string_view argument, std::string_view drive,
                             std::string_view windows) {
  return ReplaceAll(ReplaceAll(argument, "$DRV$", drive), "$WIN$", windows);
}

bool IsWebAddress(std::string_view target) {
  const size_t colon = target.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(target[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = target[i];
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return false;
  }
  return true;
}

std::string LocalPathOf(std::string_view windows_path, std::string_view base_folder) {
  std::string path = ReplaceAll(windows_path, "\\", "/");
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') path.erase(0, 2);
  fs::path local(path);
  if (!local.is_absolute()) local = fs::path(base_folder) / local;
  if (!local.is_absolute()) local = fs::path("/") / local;
  return local.lexically_normal().string();
}

std::string ExistingPathIgnoringCase(const std::string& path) {
  if (path.empty() || path.front() != '/' || PathExists(path)) return path;
  const std::optional<std::string> found =
      FindPathIgnoringCase("/", std::string_view(path).substr(1));
  if (!found) return path;
  return found->empty() ? std::string("/") : *found;
}

std::string OpenTargetOf(std::string_view argument, const OpenPlace& place) {
  const std::string filled = FillPlaceholders(argument, place.drive, place.windows);
  if (filled.empty() || IsWebAddress(filled)) return filled;
  return ExistingPathIgnoringCase(LocalPathOf(filled, place.executable_folder));
}

}  // namespace ebook
