#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ebook-build/book_commands.h"
#include "os/file_descriptor.h"
#include "units/errors.h"
#include "units/exe_image.h"

namespace ebook {

namespace {

// Why the book cannot be opened, asked of the system again: the mapping's own failure says only
// that it failed.
std::string OpenCause(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return FileErrorText(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return FileErrorText(errno);
  if (S_ISDIR(info.st_mode)) return FileErrorText(EISDIR);
  if (!S_ISREG(info.st_mode)) return FileErrorText(EINVAL);
  return "it cannot be mapped into memory";
}

}  // namespace

std::optional<ArchiveImage> LoadBookImage(const std::string& book, Diagnostics& diagnostics) {
  try {
    return LoadArchiveImage(book);
  } catch (const EFOpenError& error) {
    diagnostics.error(book, std::string(error.what()) + ": " + OpenCause(book));
    return std::nullopt;
  }
}

}  // namespace ebook
