#pragma once
// Standard output written straight to its descriptor, so that a failed write is seen with its
// cause: `ebook-build list book > /dev/full` must fail, as coreutils' programs do, not lose its
// output and succeed.

#include <streambuf>
#include <string>
#include <vector>

namespace ebook {

class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first write that failed; 0 while all went through.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  void write_out(const char* data, size_t size);
  void drain();

  int fd_;
  std::vector<char> buffer_;
  int failure_ = 0;
};

// Flushes `out` and closes its descriptor. On a failure prints "ebook-build: write error: <the
// system's text>" on `err` and gives exit status 1; otherwise `code`.
int FinishStandardOutput(DescriptorOutput& out, std::ostream& err, int code);

}  // namespace ebook
