#include "stale_page_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file_descriptor.h"
#include "os/folder_at.h"
#include "page_folder_lock.h"

namespace ebook {
namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Verdict { kKept, kRemoved, kNotRemoved };

Verdict CleanUp(int temp_fd, const std::string& name) {
  const FileDescriptor folder(
      ::openat(temp_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return Verdict::kKept;  // a link, a file, or gone
  struct stat folder_info {};
  if (::fstat(folder.get(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode) ||
      folder_info.st_uid != ::geteuid()) {
    return Verdict::kKept;
  }
  const std::string lock_name(kPageFolderLockName);
  const FileDescriptor lock(::openat(folder.get(), lock_name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (lock.get() < 0) return Verdict::kKept;  // unmarked: whose it is cannot be told
  struct stat lock_info {};
  if (::fstat(lock.get(), &lock_info) != 0 || !S_ISREG(lock_info.st_mode) ||
      lock_info.st_uid != ::geteuid()) {
    return Verdict::kKept;
  }
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return Verdict::kKept;  // its viewer runs
  // The lock may have come free because another start has just removed this folder, and a new
  // viewer may have made one of the same name since: only this folder with this marker goes.
  struct stat now {};
  if (::fstatat(temp_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(now, folder_info)) {
    return Verdict::kKept;
  }
  if (::fstatat(folder.get(), lock_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(now, lock_info)) {
    return Verdict::kKept;
  }
  // The marker goes last, while still locked: a removal that fails part way stays marked.
  if (!RemoveFolderContents(folder.get(), lock_name)) return Verdict::kNotRemoved;
  if (::unlinkat(folder.get(), lock_name.c_str(), 0) != 0) return Verdict::kNotRemoved;
  return ::unlinkat(temp_fd, name.c_str(), AT_REMOVEDIR) == 0 ? Verdict::kRemoved
                                                              : Verdict::kNotRemoved;
}

}  // namespace

bool IsPageFolderName(std::string_view name) {
  if (!name.starts_with("TMP")) return false;
  name.remove_prefix(3);
  const size_t dash = name.find('-');
  return dash != std::string_view::npos && IsDigits(name.substr(0, dash)) &&
         IsDigits(name.substr(dash + 1));
}

StalePageFolders RemoveStalePageFolders(const std::string& temp_folder) {
  StalePageFolders result;
  const FileDescriptor temp(::open(temp_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> names;
  if (temp.get() < 0 || !ListFolder(temp.get(), names)) return result;
  for (const std::string& name : names) {
    if (!IsPageFolderName(name)) continue;
    switch (CleanUp(temp.get(), name)) {
      case Verdict::kKept:
        break;
      case Verdict::kRemoved:
        result.removed.push_back(temp_folder + "/" + name);
        break;
      case Verdict::kNotRemoved:
        result.not_removed.push_back(temp_folder + "/" + name);
        break;
    }
  }
  return result;
}

}  // namespace ebook
