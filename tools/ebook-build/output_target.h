#pragma once
// What a build may write its book over: a regular file or a new name, never a folder, a device,
// a pipe, a socket or a link, and never a file the build itself reads or runs.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "units/errors.h"

namespace ebook {

// The book was not written: its output names what a book must not replace.
class OutputRefused : public EbookError {
 public:
  using EbookError::EbookError;
};

// A file the book must not replace, and what it is, for the message: "the viewer program".
struct ProtectedFile {
  std::string path;
  std::string role;
};

// The output as it was found before the build, looked at again right before the book takes its
// place.
struct OutputTarget {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Why the book must not be written at `path`, or nothing when it may, with what was found there
// in `target`. A symbolic link is refused, not followed: replacing it would break the link, and
// writing through it would put the book wherever the link happens to lead. An existing file that
// is the same file (device and inode) as one of `protected_files` is refused; protected files
// that cannot be looked at are passed over, since they cannot be that file either.
std::optional<std::string> OutputProblem(const std::string& path,
                                         const std::vector<ProtectedFile>& protected_files,
                                         OutputTarget& target);

// The same test for a descriptor the book is written to (standard output): only a regular file
// can be one of the protected files; pipes, terminals and devices such as /dev/null are fine.
std::optional<std::string> OutputDescriptorProblem(
    int fd, const std::vector<ProtectedFile>& protected_files);

// Why `path` no longer holds what OutputProblem found there: another file, or one where there was
// none. Nothing when it holds the same file, or nothing at all.
std::optional<std::string> OutputChangedProblem(const std::string& path,
                                                const OutputTarget& checked);

}  // namespace ebook
