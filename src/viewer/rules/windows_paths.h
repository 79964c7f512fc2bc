#pragma once
// Books are written for Windows: paths with drive letters and backslashes, on a file system that
// ignores letter case, and the placeholders "$DRV$" (the executable's drive) and "$WIN$" (the
// Windows drive). These rules turn what an "OPEN#" command link names into a target here.

#include <string>
#include <string_view>

namespace ebook {

// The mount point that holds `folder`: walking up from it until the device changes. Empty for the
// root file system, so that "$DRV$\BOOKS" becomes "/BOOKS".
std::string MountPointOf(const std::string& folder);

// Every "$DRV$" replaced by `drive`, then every "$WIN$" by `windows`.
std::string FillPlaceholders(std::string_view argument, std::string_view drive,
                             std::string_view windows);

// An address with a scheme of two or more letters ("HTTPS://...", "MAILTO:..."); a drive letter
// and its colon are no scheme.
bool IsWebAddress(std::string_view target);

// "\" becomes "/", a drive prefix ("C:") is dropped, and a relative path is taken from
// `base_folder`. Lexically normalised; never empty.
std::string LocalPathOf(std::string_view windows_path, std::string_view base_folder);

// The absolute path as it stands when it exists; otherwise the path that matches it component by
// component without regard to ASCII letter case; otherwise as written.
std::string ExistingPathIgnoringCase(const std::string& path);

// Where the running executable lies, for the placeholders and relative paths.
struct OpenPlace {
  std::string executable_folder;
  std::string drive;    // what "$DRV$" stands for
  std::string windows;  // what "$WIN$" stands for
};

// The target the shell opens for the argument of "OPEN#" (already upper-cased): the placeholders
// filled in, then a web address as it stands and a path as it exists on disk.
std::string OpenTargetOf(std::string_view argument, const OpenPlace& place);

}  // namespace ebook
