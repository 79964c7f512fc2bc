#pragma once
// The failures a book can cause, with the texts the reader sees.

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

namespace ebook {

// Base of every error this program raises on purpose.
class EbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EZLibError : public EbookError {
 public:
  using EbookError::EbookError;
};

// A record's data is not a complete zlib stream; the message is zlib's text for the failure. The
// record's name is known once the error has left the archive's lookup.
class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
  EZDecompressionError(const std::string& text, std::string record)
      : EZLibError(text), record_(std::move(record)) {}
  const std::string& record() const { return record_; }

 private:
  std::string record_;
};

// A record whose content grows past the bound on one record: refused as zlib refuses what it
// cannot hold, with the same text.
class ERecordTooLarge : public EZDecompressionError {
 public:
  ERecordTooLarge() : EZDecompressionError("insufficient memory") {}
  explicit ERecordTooLarge(std::string record)
      : EZDecompressionError("insufficient memory", std::move(record)) {}
};

class EFOpenError : public EbookError {
 public:
  explicit EFOpenError(const std::string& path) : EbookError("Cannot open file " + path) {}
};

class EFCreateError : public EbookError {
 public:
  // `cause` is the system's error number of the failed call, read where the error is raised.
  explicit EFCreateError(const std::string& path, int cause = errno)
      : EbookError("Cannot create file " + path), path_(path), cause_(cause) {}
  const std::string& path() const { return path_; }
  int cause() const { return cause_; }

 private:
  std::string path_;
  int cause_ = 0;
};

// A text that should have been an integer (settings colours, splash seconds).
class EConvertError : public EbookError {
 public:
  using EbookError::EbookError;
  static EConvertError NotAnInteger(const std::string& text) {
    return EConvertError("'" + text + "' is not a valid integer value");
  }
};

}  // namespace ebook
