#include "platform/folder_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"

namespace ebook {

// The listing is closed before anything is removed, so a deep tree costs one descriptor per level.
bool ListFolder(int fd, std::vector<std::string>& names) {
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

}  // namespace ebook
