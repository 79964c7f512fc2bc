/*
 * Wraps the system calls for finding, reading, writing and moving files and folders. The book is
 * reached through a link: that of the descriptor set by SetBookFileDescriptor, or the program's
 * own while none is set, so the setter must run before the book's path is asked for. The
 * whole-file functions build on ReadAt and WriteAt, which carry on after short transfers and
 * interrupted calls, and their bool forms only drop the error code of the others.
 */
#include "os_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "os/file_descriptor.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

// Negative means that the program file itself is the book. Only the number is kept: nothing here
// closes it, so it must stay open while the link is in use.
int g_book_fd = -1;

std::string PathOfLink(const std::string& link) {
  std::error_code error;
  const fs::path path = fs::read_symlink(link, error);
  // An unreadable link gives an empty path, and the folder functions then return an empty string
  // as well.
  return error ? std::string() : path.string();
}

}  // namespace

std::string ProgramPath() {
  return PathOfLink(kProgramLink);
}

std::string ProgramFolder() {
  return fs::path(ProgramPath()).parent_path().string();
}

void SetBookFileDescriptor(int fd) {
  g_book_fd = fd;
}

std::string BookFileLink() {
  return g_book_fd < 0 ? kProgramLink : "/proc/self/fd/" + std::to_string(g_book_fd);
}

std::string BookFilePath() {
  return PathOfLink(BookFileLink());
}

std::string BookFileFolder() {
  return fs::path(BookFilePath()).parent_path().string();
}

bool ReadAt(int fd, char* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the file shrank or cannot be read
    done += static_cast<size_t>(n);
  }
  return true;
}

int WriteAt(int fd, std::string_view bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that makes no progress sets no errno; it is reported as EIO rather than retried
    // without end.
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  return ReadWholeFileError(path, bytes) == 0;
}

int ReadWholeFileError(const std::string& path, std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  std::string content(static_cast<size_t>(info.st_size), '\0');
  // Reaching the end early leaves errno alone, so it is cleared to tell that case from a failed
  // read. If fstat said 10 bytes and the file is cut to 4, pread returns 4, then 0, and the result
  // is EIO.
  errno = 0;
  if (!ReadAt(file.get(), content.data(), content.size(), 0)) return errno != 0 ? errno : EIO;
  // `bytes` is replaced only after a complete read; every failure leaves it as it was.
  bytes = std::move(content);
  return 0;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  return WriteWholeFileError(path, bytes, mode) == 0;
}

int WriteWholeFileError(const std::string& path, std::string_view bytes, unsigned mode) {
  // Unlike WriteWholeFileAt, this follows a link at `path`. The old contents are gone once the
  // open succeeds, so a later failure can leave a short file.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (file.get() < 0) return errno;
  if (const int error = WriteAt(file.get(), bytes, 0); error != 0) return error;
  return file.close() ? 0 : errno;
}

std::string SystemTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string UserCacheHome() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative value is ignored here and for HOME, so the result never depends on the current
  // folder.
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  std::string home_folder = (home != nullptr && home[0] == '/') ? home : "";
  if (home_folder.empty()) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The strings of `entry` live in `buffer`, so pw_dir must be copied before this block ends.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
      home_folder = found->pw_dir;
  }
  if (home_folder.empty()) return {};
  while (home_folder.size() > 1 && home_folder.back() == '/') home_folder.pop_back();
  return home_folder + "/.cache";
}

int CreateFolders(const std::string& path, unsigned mode, std::string* failed) {
  // The search starts at 1 to skip a leading "/". For "/a/b" it makes "/a", then finds no further
  // slash and makes the whole path. Parents that already exist are accepted and keep their mode.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      if (failed != nullptr) *failed = part;
      return errno;
    }
    if (slash == std::string::npos) return 0;
  }
}

FolderCreation CreateFolder(const std::string& path, bool owner_only) {
  // mkdir tests and creates in one step, so kCreated means that this very call made the folder.
  if (::mkdir(path.c_str(), owner_only ? 0700 : 0777) == 0) return FolderCreation::kCreated;
  return errno == EEXIST ? FolderCreation::kExists : FolderCreation::kFailed;
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  // The link itself is examined, so a link to a folder does not count as one.
  return fs::is_directory(fs::symlink_status(path, error));
}

bool PathExists(const std::string& path) {
  std::error_code error;
  // A link whose target is missing still counts as existing.
  return fs::exists(fs::symlink_status(path, error));
}

bool RemoveTree(const std::string& path) {
  std::error_code error;
  const auto removed = fs::remove_all(path, error);
  // Removing nothing is a failure too: a missing path gives false without an error being set.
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

// The source is removed only after a full copy. False can therefore also mean that the copy is
// complete but the source could not be cleared.
bool MoveTree(const std::string& source, const std::string& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return true;
  // Another file system: copy, then remove the source.
  return CopyTree(source, target) && RemoveTree(source);
}

}  // namespace ebook
