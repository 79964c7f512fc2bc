#pragma once
// The failures a book can cause, with the texts the reader sees.

#include <stdexcept>
#include <string>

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

// A record's data is not a complete zlib stream; the message is zlib's text for the failure.
class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
};

class EFOpenError : public EbookError {
 public:
  explicit EFOpenError(const std::string& path) : EbookError("Cannot open file " + path) {}
};

class EFCreateError : public EbookError {
 public:
  explicit EFCreateError(const std::string& path) : EbookError("Cannot create file " + path) {}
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
