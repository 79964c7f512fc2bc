// What a bitmap file's headers claim, read before any pixel is decoded.
#include "os/bitmap_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ebook {
namespace {

void Put(std::string& bytes, size_t at, uint32_t value, int length) {
  for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// File and information headers of `header_size` bytes with the lengths put in, cut to `size`.
std::string Headers(uint32_t header_size, uint32_t width, uint32_t height, size_t size) {
  std::string bytes(14 + 40, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put(bytes, 14, header_size, 4);
  if (header_size == 12) {
    Put(bytes, 18, width, 2);
    Put(bytes, 20, height, 2);
  } else {
    Put(bytes, 18, width, 4);
    Put(bytes, 22, height, 4);
  }
  return bytes.substr(0, size);
}

TEST(BitmapPixelCount, WidthTimesHeightAsTheHeadersClaim) {
  struct Case {
    uint32_t header_size, width, height;
    size_t size;
    std::optional<uint64_t> pixels;
  } cases[] = {
      {40, 20, 10, 54, 200},
      {124, 16777215, 16777215, 54, uint64_t{16777215} * 16777215},
      {40, 100000, static_cast<uint32_t>(-100000), 54, uint64_t{10000000000}},  // top-down
      // The most negative height has no 32-bit length of its own.
      {40, 1, 0x80000000u, 54, uint64_t{2147483648}},
      {40, 0x80000000u, 0x80000000u, 54, uint64_t{1} << 62},
      {12, 65535, 65535, 54, uint64_t{65535} * 65535},  // the old header: 16-bit lengths
      {12, 3, 4, 22, 12},
      {12, 3, 4, 21, std::nullopt},
      {40, 3, 4, 25, std::nullopt},  // cut inside the height
      {40, 3, 4, 17, std::nullopt},  // cut inside the header's size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitmapPixelCount(Headers(c.header_size, c.width, c.height, c.size)), c.pixels)
        << c.header_size << " " << c.width << "x" << c.height << " in " << c.size;
  }
}

}  // namespace
}  // namespace ebook
