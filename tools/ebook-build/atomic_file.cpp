#include "ebook-build/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "ebook-build/stop_cleanup.h"
#include "os/os_files.h"
#include "units/errors.h"

namespace ebook {

namespace {

// Small records are gathered into writes of this size; larger pieces go straight through.
constexpr size_t kWriteBuffer = size_t{1} << 20;
constexpr int kNameAttempts = 100;

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string RandomSuffix(std::mt19937_64& random) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// rename(2) that fails with EEXIST when `to` exists; plain rename where the file system cannot
// say (the check just before it then stands alone).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = path + ".tmp-" + RandomSuffix(random);
    // Made and recorded in one step, so a stop removes it whenever it comes.
    StopHold hold;
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      hold.remove_on_stop(name);
      temporary_ = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw EFCreateError(path, errno);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) forget_temporary();
}

void AtomicFile::forget_temporary() {
  StopHold hold;
  ::unlink(temporary_.c_str());
  hold.keep_on_stop(temporary_);
  temporary_.clear();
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

bool AtomicFile::copy_to(int fd) {
  flush();
  // Read from the descriptor alone from now on: a reader that goes away ends this program by
  // SIGPIPE, which must find no file left to remove.
  if (!temporary_.empty()) forget_temporary();
  std::string chunk(kWriteBuffer, '\0');
  for (uint64_t offset = 0; offset < size_; offset += chunk.size()) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size_ - offset));
    if (!ReadAt(fd_, chunk.data(), length, offset)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    if (!WriteAll(fd, std::string_view(chunk.data(), length))) return false;
  }
  return true;
}

void AtomicFile::close_synced(unsigned mode) {
  flush();
  // fchmod rather than the creation mode, so the umask cannot take the execute bits away.
  const bool synced = ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 && ::fsync(fd_) == 0;
  const int cause = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) throw EFCreateError(path_, synced ? errno : cause);
}

void AtomicFile::commit(unsigned mode) {
  close_synced(mode);
  StopHold hold;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw EFCreateError(path_);
  hold.keep_on_stop(temporary_);
  temporary_.clear();
}

void AtomicFile::commit(unsigned mode, const OutputTarget& checked) {
  close_synced(mode);
  StopHold hold;
  // Looked at again right before the rename: what can still change between the two is only the
  // name's entry, which whoever may change it could replace just as well without the builder;
  // rename(2) itself never follows a link or writes into a device.
  if (const auto problem = OutputChangedProblem(path_, checked)) throw OutputRefused(*problem);
  struct stat now {};
  const bool exists = ::lstat(path_.c_str(), &now) == 0;
  const int failure = exists ? (std::rename(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno)
                             : RenameNoReplace(temporary_, path_);
  if (failure == EEXIST) {
    throw OutputRefused("appeared while the book was built; nothing was written");
  }
  if (failure != 0) throw EFCreateError(path_, failure);
  hold.keep_on_stop(temporary_);
  temporary_.clear();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  AtomicFile file(path);
  file.write(bytes);
  file.commit(mode);
}

}  // namespace ebook
