#include "os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_descriptor.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

int g_book_fd = -1;

}  // namespace

void SetBookFileDescriptor(int fd) {
  g_book_fd = fd;
}

std::string OwnExecutableLink() {
  return g_book_fd < 0 ? kOwnExecutableLink : "/proc/self/fd/" + std::to_string(g_book_fd);
}

std::string OwnExecutablePath() {
  std::error_code error;
  const fs::path path = fs::read_symlink(OwnExecutableLink(), error);
  return error ? std::string() : path.string();
}

std::string OwnExecutableFolder() {
  return fs::path(OwnExecutablePath()).parent_path().string();
}


bool ReadWholeFile(const std::string& path, std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string content(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::read(file.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the file shrank or cannot be read
    done += static_cast<size_t>(n);
  }
  bytes = std::move(content);
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  return WriteWholeFileError(path, bytes, mode) == 0;
}

int WriteWholeFileError(const std::string& path, std::string_view bytes, unsigned mode) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (file.get() < 0) return errno;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return file.close() ? 0 : errno;
}

std::string SystemTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

FolderCreation CreateFolder(const std::string& path, bool owner_only) {
  if (::mkdir(path.c_str(), owner_only ? 0700 : 0777) == 0) return FolderCreation::kCreated;
  return errno == EEXIST ? FolderCreation::kExists : FolderCreation::kFailed;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool RemoveTree(const std::string& path) {
  std::error_code error;
  const auto removed = fs::remove_all(path, error);
  return !error && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

bool CopyTree(const std::string& source, const std::string& target) {
  std::error_code error;
  fs::copy(source, target,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks |
               fs::copy_options::overwrite_existing,
           error);
  return !error;
}

bool MoveTree(const std::string& source, const std::string& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return true;
  // Another file system: copy, then remove the source.
  return CopyTree(source, target) && RemoveTree(source);
}

}  // namespace ebook
