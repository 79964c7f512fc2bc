#include "shell_helpers.h"

#include <filesystem>

#include "byte_text.h"
#include "os/os_files.h"

namespace ebook {

namespace {

// A copy or move into an existing folder lands inside it, as the shell does; a name taken there is
// renamed "name (2)", "name (3)", ... when asked, and refused without confirmation otherwise.
bool ResolveTarget(const std::string& source, const std::string& destination,
                   bool rename_on_collision, bool no_confirmation, std::string& target) {
  namespace fs = std::filesystem;
  target = destination;
  if (IsFolder(destination))
    target = (fs::path(destination) / fs::path(source).filename()).string();
  if (!PathExists(target)) return true;
  if (rename_on_collision) {
    for (int n = 2; n < 10000; ++n) {
      const std::string candidate = target + " (" + std::to_string(n) + ")";
      if (!PathExists(candidate)) {
        target = candidate;
        return true;
      }
    }
    return false;
  }
  return no_confirmation;
}

}  // namespace

bool ShellFileOperation(std::string_view operation, bool rename_on_collision, bool no_confirmation,
                        bool /*silent*/, bool /*simple_progress*/, const std::string& source,
                        const std::string& destination) {
  if (!IsFolder(source)) return false;
  const Bytes word = UpperAsciiLetters(operation);
  try {
    if (word == "DELETE") return RemoveTree(source);
    if (destination.empty()) return false;
    std::string target;
    if (word == "RENAME") return !PathExists(destination) && MoveTree(source, destination);
    if (!ResolveTarget(source, destination, rename_on_collision, no_confirmation, target)) {
      return false;
    }
    if (word == "COPY") return CopyTree(source, target);
    if (word == "MOVE") return MoveTree(source, target);
  } catch (...) {
    return false;  // every failure of a shell operation is reported only as false
  }
  return false;
}

bool DeleteFolder(const std::string& path) {
  return ShellFileOperation("DELETE", false, true, true, false, path, "");
}

}  // namespace ebook
