/*
 * Decides whether a path or an open descriptor may receive the book. OutputProblem runs before the
 * build and records the identity of the file it finds; OutputChangedProblem takes that record
 * right before the book is put in place and compares it with what is there by then. Files are told
 * apart by device and inode rather than by path, so other spellings and hard links are recognised
 * too. Each function returns the problem as text, or nothing when there is none.
 */
#include "ebook-build/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ebook {

namespace {

constexpr const char* kWhatIsWritten =
    "; a book is written only over a regular file or to a new name";

// `info` must come from lstat: stat would describe the file behind a link, and the link test below
// could not match.
std::optional<std::string> KindProblem(const struct stat& info, const std::string& path) {
  if (S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISLNK(info.st_mode)) {
    // With the error code read_symlink does not throw; when the link cannot be read, the message
    // just leaves out where it leads.
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(path, error).string();
    return "is a symbolic link" + (error ? std::string() : " to '" + target + "'") +
           "; it is neither replaced nor followed: give the file it should name with -o";
  }
  const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISFIFO(info.st_mode) ? "a named pipe (FIFO)"
                     : S_ISCHR(info.st_mode)  ? "a character device"
                     : S_ISBLK(info.st_mode)  ? "a block device"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                                              : "not a regular file";
  return std::string("is ") + kind + kWhatIsWritten;
}

std::optional<std::string> SameFileProblem(const struct stat& info,
                                           const std::vector<ProtectedFile>& protected_files) {
  for (const ProtectedFile& file : protected_files) {
    struct stat other {};
    // stat follows links here, unlike the lstat on the output, so a protected path that is itself
    // a link still guards the file it leads to.
    if (::stat(file.path.c_str(), &other) != 0) continue;
    if (other.st_dev == info.st_dev && other.st_ino == info.st_ino) {
      return "is the same file as " + file.role + " (" + file.path +
             "); the book must be written to another file";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> OutputProblem(const std::string& path,
                                         const std::vector<ProtectedFile>& protected_files,
                                         OutputTarget& target) {
  // Cleared first, so a new name or a refused path leaves `exists` false and nothing from an
  // earlier call.
  target = {};
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A new name; a folder on the way that is missing or closed is reported when the book's
    // temporary file cannot be made beside it.
    return std::nullopt;
  }
  if (auto problem = KindProblem(info, path)) return problem;
  if (auto problem = SameFileProblem(info, protected_files)) return problem;
  target.exists = true;
  target.device = info.st_dev;
  target.inode = info.st_ino;
  return std::nullopt;
}

std::optional<std::string> OutputDescriptorProblem(
    int fd, const std::vector<ProtectedFile>& protected_files) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::string("cannot be looked at: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return SameFileProblem(info, protected_files);
}

std::optional<std::string> OutputChangedProblem(const std::string& path,
                                                const OutputTarget& checked) {
  struct stat info {};
  // Gone since: a new name now, which the book takes only while it stays free.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  // The path was free at the first look, so whatever stands there now is not the build's to
  // replace.
  if (!checked.exists) return std::string("appeared while the book was built; nothing was written");
  // The kind is tested again because a file system may give a removed file's inode number to
  // something else, such as a pipe. A file edited in place keeps its identity and passes.
  if (!S_ISREG(info.st_mode) || info.st_dev != checked.device || info.st_ino != checked.inode) {
    return std::string("was replaced while the book was built; nothing was written");
  }
  return std::nullopt;
}

}  // namespace ebook
