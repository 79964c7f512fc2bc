#include "ebook-build/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace ebook {

namespace {

constexpr size_t kBufferSize = size_t{64} << 10;

}  // namespace

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd), buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void DescriptorOutput::write_out(const char* data, size_t size) {
  // After a failure the rest is dropped: the first cause is the one reported.
  while (size > 0 && failure_ == 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = n < 0 ? errno : EIO;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void DescriptorOutput::drain() {
  write_out(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  drain();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorOutput::xsputn(const char* data, std::streamsize size) {
  const size_t length = static_cast<size_t>(size);
  if (length <= static_cast<size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), data, length);
    pbump(static_cast<int>(length));
  } else {
    drain();
    write_out(data, length);
  }
  return size;
}

int DescriptorOutput::sync() {
  drain();
  return failure_ == 0 ? 0 : -1;
}

int FinishStandardOutput(DescriptorOutput& out, std::ostream& err, int code) {
  out.pubsync();
  int failure = out.failure();
  // A close can report what the writes did not (a full disk on NFS); a standard output that was
  // never open is only an error when something had to be written to it.
  if (::close(STDOUT_FILENO) != 0 && failure == 0 && errno != EBADF) failure = errno;
  if (failure == 0) return code;
  err << "ebook-build: write error: " << std::strerror(failure) << '\n';
  return 1;
}

}  // namespace ebook
