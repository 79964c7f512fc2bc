#include "runtime/cache_folder_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/file_descriptor.h"

namespace ebook {

namespace {

std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MB";
}

// `why`: the file system's own word, when it gave one.
std::string NoRoom(const std::string& path, uint64_t bytes, const std::string& why, uint64_t free) {
  return "The book's viewer needs " + Megabytes(bytes) + " in " + path +
         ", and there is not that much room there (" + (why.empty() ? "" : why + "; ") + "only " +
         Megabytes(free) +
         " free). Free some space there, or start the book with XDG_CACHE_HOME set to a folder "
         "that has room.";
}

}  // namespace

std::optional<std::string> CacheFolderRefusal(int cache_fd, const std::string& path, uint64_t bytes,
                                              const std::string& probe_name) {
  const FileDescriptor probe(::openat(cache_fd, probe_name.c_str(),
                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (probe.get() < 0)
    return "Nothing can be written in the folder " + path + " (" + std::strerror(errno) +
           "), so the book's viewer cannot be unpacked there. Make that folder writable, or "
           "start the book with XDG_CACHE_HOME set to a folder that you can write to.";
  struct Removal {
    int folder;
    const std::string& name;
    ~Removal() { ::unlinkat(folder, name.c_str(), 0); }
  } removal{cache_fd, probe_name};

  // The kernel answers for an executable file as it would for the viewer: no on a noexec mount.
  if (::fchmod(probe.get(), 0700) == 0 &&
      ::faccessat(cache_fd, probe_name.c_str(), X_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES)
    return "Programs may not run from the folder " + path +
           " (its file system is mounted noexec), so the book's viewer is not unpacked there. "
           "Start the book with XDG_CACHE_HOME set to a folder on another file system.";

  // Room for all of it at once, quotas included; where the file system cannot reserve room,
  // its count of free blocks.
  struct statvfs space {};
  const bool counted = ::fstatvfs(probe.get(), &space) == 0;
  const uint64_t free = counted ? uint64_t{space.f_bavail} * space.f_frsize : 0;
  if (bytes > 0 && ::fallocate(probe.get(), 0, 0, static_cast<off_t>(bytes)) != 0) {
    const int error = errno;
    if (error == ENOSPC || error == EDQUOT) return NoRoom(path, bytes, std::strerror(error), free);
    if (counted && free < bytes) return NoRoom(path, bytes, "", free);
  }
  return std::nullopt;
}

}  // namespace ebook
