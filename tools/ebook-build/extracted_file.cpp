#include "ebook-build/extracted_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ebook-build/diagnostics.h"
#include "ebook-build/stop_cleanup.h"
#include "os/os_files.h"

namespace ebook {

int WriteExtractedFile(const std::string& path, std::string_view bytes, bool exclusive) {
  int fd = -1;
  {
    StopHold hold;
    const int how = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    fd = ::open(path.c_str(), how, 0666);
    if (fd < 0) return errno;
    hold.remove_on_stop(path);
  }
  int failure = WriteAt(fd, bytes, 0);
  if (::close(fd) != 0 && failure == 0) failure = errno;
  StopHold hold;
  hold.keep_on_stop(path);
  return failure;
}

std::optional<std::string> CreateOutputFolder(const std::string& folder, Diagnostics& diagnostics) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string root = error ? std::string() : std::filesystem::absolute(folder, error).string();
  if (error || !IsFolder(root)) {
    diagnostics.error(
        folder, "cannot create the folder: " + (error ? error.message() : FileErrorText(ENOTDIR)));
    return std::nullopt;
  }
  return root;
}

}  // namespace ebook
