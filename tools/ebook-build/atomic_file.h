#pragma once
// Writing a file so that readers see the old file or the whole new one, never a part.

#include <string>
#include <string_view>

#include "ebook-build/output_target.h"

namespace ebook {

// A file written piece by piece into a fresh temporary file beside `path`, which commit() renames
// over `path`. Until then `path` is untouched; an object destroyed without a commit removes its
// temporary file, and so does a stop by a signal (stop_cleanup.h), so a failed, abandoned or
// interrupted write leaves nothing behind. Every failure raises EFCreateError(path) with the
// system's error number.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Bytes written so far.
  size_t size() const { return size_; }
  // Makes everything written visible in the temporary file, for reading it back before commit().
  void flush();
  const std::string& temporary_path() const { return temporary_; }

  // Gives the file `mode` (not subject to the umask), syncs it and renames it over `path`.
  void commit(unsigned mode);
  // The same, when `path` still holds what `checked` found there (output_target.h); raises
  // OutputRefused otherwise. A path that held nothing is taken only while it still holds nothing.
  void commit(unsigned mode, const OutputTarget& checked);

  // Copies everything written to `fd` (standard output), after removing the temporary file's
  // name, so that nothing is left however the copy ends; false, with errno, when a write fails.
  // Nothing can be committed after it.
  bool copy_to(int fd);

 private:
  void write_through(std::string_view bytes);
  void close_synced(unsigned mode);
  void forget_temporary();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string buffer_;
  size_t size_ = 0;
};

// Writes `bytes` to a fresh temporary file beside `path`, gives it `mode` and renames it over
// `path`. Raises EFCreateError(path) on any failure; the temporary file is then removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace ebook
