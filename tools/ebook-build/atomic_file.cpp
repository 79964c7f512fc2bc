#include "ebook-build/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "units/errors.h"

namespace ebook {

namespace {

// Small records are gathered into writes of this size; larger pieces go straight through.
constexpr size_t kWriteBuffer = size_t{1} << 20;

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) throw EFCreateError(path);
  temporary_ = name.data();
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::write_through(std::string_view bytes) {
  if (!WriteAll(fd_, bytes)) throw EFCreateError(path_);
}

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) throw EFCreateError(path_, EBADF);
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() <= kWriteBuffer) {
    if (buffer_.capacity() < kWriteBuffer) buffer_.reserve(kWriteBuffer);
    buffer_ += bytes;
    return;
  }
  flush();
  if (bytes.size() >= kWriteBuffer) {
    write_through(bytes);
  } else {
    buffer_ += bytes;
  }
}

void AtomicFile::flush() {
  if (fd_ < 0) throw EFCreateError(path_, EBADF);
  write_through(buffer_);
  buffer_.clear();
}

void AtomicFile::commit(unsigned mode) {
  flush();
  // fchmod rather than the creation mode, so the umask cannot take the execute bits away.
  const bool synced = ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 && ::fsync(fd_) == 0;
  const int cause = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) throw EFCreateError(path_, synced ? errno : cause);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw EFCreateError(path_);
  temporary_.clear();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  AtomicFile file(path);
  file.write(bytes);
  file.commit(mode);
}

}  // namespace ebook
