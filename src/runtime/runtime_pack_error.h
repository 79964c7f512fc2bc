#pragma once
// A runtime that cannot be packed, read or unpacked; the text says what and where.

#include <stdexcept>

namespace ebook {

class RuntimePackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ebook
