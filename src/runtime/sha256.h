#pragma once
// SHA-256, for naming a runtime by its content and checking what was unpacked against it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ebook {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest; the object is spent afterwards.
  std::array<uint8_t, 32> finish();

  // Whether the processor's SHA extensions do the work (EBOOK_PLAIN_SHA256 set: never, so that
  // the tests check both ways).
  static bool UsesProcessorExtensions();

 private:
  void compress(const uint8_t* blocks, size_t count);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
std::string HexDigits(const std::array<uint8_t, 32>& digest);

}  // namespace ebook
