#pragma once
// The failure of finding what a portable book's runtime holds: its text names what is missing.

#include <stdexcept>

namespace ebook {

class RuntimeGatherError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace ebook
