/*
 * Lists, clears, fills and checks folder trees by naming one entry at a time relative to an open
 * folder descriptor. Clearing gathers the names first, then recurses through descriptors it opens
 * itself; the descriptor passed in stays open and remains the caller's. File contents go through
 * WriteAt, whose errno result is handed on unchanged.
 */
#include "os/folder_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_descriptor.h"
#include "os/os_files.h"

namespace ebook {

// The listing is closed before anything is removed, so a deep tree costs one descriptor per level.
bool ListFolder(int fd, std::vector<std::string>& names) {
  // closedir also closes the descriptor given to fdopendir, so a copy is handed over and the
  // caller's `fd` survives.
  const int listing_fd = ::dup(fd);
  if (listing_fd < 0) return false;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return false;
  }
  // The copy shares its reading place with `fd`: a folder listed before would list as empty.
  ::rewinddir(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return true;
}

bool RemoveFolderContents(int fd, std::string_view kept) {
  std::vector<std::string> names;
  if (!ListFolder(fd, names)) return false;
  // One entry that cannot be removed turns the result false, but the remaining entries are still
  // tried.
  bool all = true;
  for (const std::string& name : names) {
    if (name == kept) continue;
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      const FileDescriptor sub(
          ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // `kept` protects an entry of the top folder only; one of the same name deeper down is
      // removed.
      if (sub.get() < 0 || !RemoveFolderContents(sub.get(), "")) {
        all = false;
        continue;
      }
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) all = false;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
      all = false;
    }
  }
  return all;
}

int OpenOrMakeFolderAt(int fd, const std::string& name, unsigned mode) {
  if (::mkdirat(fd, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
  return ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int WriteWholeFileAt(int fd, const std::string& name, std::string_view bytes, unsigned mode) {
  FileDescriptor file(
      ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.get() < 0) return errno;
  if (const int error = WriteAt(file.get(), bytes, 0); error != 0) return error;
  // A write error may first show up at close, so the close result counts too.
  return file.close() ? 0 : errno;
}

bool IsFileBelowFolder(int fd, std::string_view relative, const std::string& path) {
  if (fd < 0 || relative.empty()) return false;
  FileDescriptor at(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  while (at.get() >= 0) {
    const size_t slash = relative.find('/');
    const std::string piece(relative.substr(0, slash));
    if (slash != std::string_view::npos) {
      relative.remove_prefix(slash + 1);
      if (piece.empty() || piece == ".") continue;
      if (piece == "..") return false;
      // openat uses the old descriptor before reset closes it. A failed open stores -1, which ends
      // the loop with false. For "a/b.htm" this pass opens "a", and the next compares "b.htm" with
      // `path`.
      at.reset(::openat(at.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      continue;
    }
    if (piece.empty() || piece == "." || piece == "..") return false;
    struct stat below {};
    struct stat named {};
    if (::fstatat(at.get(), piece.c_str(), &below, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(below.st_mode) || ::stat(path.c_str(), &named) != 0) return false;
    return below.st_dev == named.st_dev && below.st_ino == named.st_ino;
  }
  return false;
}

}  // namespace ebook
