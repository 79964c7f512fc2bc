#include "page_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "errors.h"
#include "file_helpers.h"

namespace ebook {
namespace {

// Lock descriptors by folder. They stay open for the viewer's lifetime; close-on-exec keeps the
// lock out of the engine's helper processes and the programs a book starts, which could outlive
// the viewer and hold its folder for good.
std::map<std::string, int>& HeldLocks() {
  static std::map<std::string, int> held;
  return held;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool NamesPageFolderLock(std::string_view record_name) {
  std::vector<std::string> pieces;
  SplitString(ToSlashes(record_name), "/", pieces, true);
  for (const std::string& piece : pieces) {
    if (piece.empty() || piece == ".") continue;
    return piece == kPageFolderLockName;
  }
  return false;
}

void LockPageFolder(const std::string& folder, int folder_fd) {
  const std::string lock = folder + "/" + std::string(kPageFolderLockName);
  // Locked under another name first, then renamed into place: a start that cleans up never
  // meets the marker unlocked.
  const std::string unready_name = std::string(kPageFolderLockName) + ".new";
  const std::string lock_name(kPageFolderLockName);
  const int at = folder_fd >= 0 ? folder_fd : AT_FDCWD;
  const std::string unready = folder_fd >= 0 ? unready_name : lock + ".new";
  const std::string target = folder_fd >= 0 ? lock_name : lock;
  const int fd =
      ::openat(at, unready.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw EFCreateError(lock);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::unlinkat(at, unready.c_str(), 0);
    return;
  }
  if (::renameat(at, unready.c_str(), at, target.c_str()) != 0) {
    const int cause = errno;
    ::close(fd);
    ::unlinkat(at, unready.c_str(), 0);
    throw EFCreateError(lock, cause);
  }
  const std::string key = WithoutTrailingSlashes(folder);
  ReleasePageFolderLock(key);
  HeldLocks()[key] = fd;
}

void ReleasePageFolderLock(const std::string& folder) {
  auto& held = HeldLocks();
  const auto found = held.find(WithoutTrailingSlashes(folder));
  if (found == held.end()) return;
  ::close(found->second);
  held.erase(found);
}

}  // namespace ebook
