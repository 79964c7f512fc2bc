/*
 * Multiplies the width and height a BMP's headers claim, without checking the signature or the
 * rest of the file. The header size at byte 14 decides whether the lengths are read as 16-bit or
 * 32-bit fields.
 */
#include "os/bitmap_header.h"

namespace ebook {
namespace {

constexpr size_t kFileHeaderSize = 14;
// The old OS/2 information header, with 16-bit unsigned lengths.
constexpr uint32_t kCoreHeaderSize = 12;

uint32_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t U32(std::string_view bytes, size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// Widened before negating, because -2^31 has no positive counterpart in 32 bits.
uint64_t Length(int32_t value) {
  return static_cast<uint64_t>(value < 0 ? -int64_t{value} : int64_t{value});
}

}  // namespace

std::optional<uint64_t> BitmapPixelCount(std::string_view file) {
  if (file.size() < kFileHeaderSize + 4) return std::nullopt;
  const uint32_t header_size = U32(file, kFileHeaderSize);
  if (header_size == kCoreHeaderSize) {
    if (file.size() < kFileHeaderSize + 8) return std::nullopt;
    return uint64_t{U16(file, 18)} * U16(file, 20);
  }
  if (file.size() < kFileHeaderSize + 12) return std::nullopt;
  // Each length is at most 2^31, so the product stays within 2^62 and cannot overflow.
  return Length(static_cast<int32_t>(U32(file, 18))) * Length(static_cast<int32_t>(U32(file, 22)));
}

}  // namespace ebook
