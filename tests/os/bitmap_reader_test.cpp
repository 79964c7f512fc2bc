// Our bitmap reader against the engine's own BMP decoder (Qt's): every depth and compression a
// book may use gives the same pixels, and a picture decoded smaller samples the stored pixels.
#include "os/bitmap_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

namespace ebook {
namespace {

void Put(std::string& bytes, uint32_t value, int length) {
  for (int i = 0; i < length; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

struct Picture {
  int width = 0;
  int height = 0;  // negative: stored top-down
  int bits = 24;
  uint32_t compression = 0;
  uint32_t header_size = 40;
  std::vector<uint32_t> masks;  // for bit fields: red, green, blue (and alpha)
  std::string pixels;           // as stored
};

std::string File(const Picture& p) {
  std::string palette;
  if (p.bits <= 8) {
    for (uint32_t i = 0; i < (1u << p.bits); ++i) Put(palette, i * 0x030507 + 0x102030, 4);
  }
  std::string masks;
  if (p.compression == 3 && p.header_size == 40) {
    for (const uint32_t mask : p.masks) Put(masks, mask, 4);
  }
  std::string header;
  Put(header, p.header_size, 4);
  Put(header, static_cast<uint32_t>(p.width), 4);
  Put(header, static_cast<uint32_t>(p.height), 4);
  Put(header, 1, 2);
  Put(header, static_cast<uint32_t>(p.bits), 2);
  Put(header, p.compression, 4);
  Put(header, static_cast<uint32_t>(p.pixels.size()), 4);
  Put(header, 2835, 4);
  Put(header, 2835, 4);
  Put(header, 0, 4);
  Put(header, 0, 4);
  if (p.header_size > 40) {
    for (size_t i = 0; i < 4; ++i) Put(header, i < p.masks.size() ? p.masks[i] : 0, 4);
    header.resize(p.header_size, '\0');
  }
  const uint32_t offset = static_cast<uint32_t>(14 + header.size() + masks.size() + palette.size());
  std::string file = "BM";
  Put(file, offset + static_cast<uint32_t>(p.pixels.size()), 4);
  Put(file, 0, 4);
  Put(file, offset, 4);
  return file + header + masks + palette + p.pixels;
}

// Rows of `row_bytes` bytes of varied values.
std::string Varied(size_t rows, size_t row_bytes) {
  std::string bytes;
  for (size_t i = 0; i < rows * row_bytes; ++i) bytes += static_cast<char>((i * 37 + i / 7) & 0xFF);
  return bytes;
}

size_t RowBytes(int width, int bits) {
  return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

Picture Plain(int width, int height, int bits) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bits = bits;
  p.pixels = Varied(static_cast<size_t>(height < 0 ? -height : height), RowBytes(width, bits));
  return p;
}

TEST(BitmapReader, DecodesAsTheEnginesOwnDecoderDoes) {
  struct Case {
    const char* what;
    Picture picture;
  };
  std::vector<Case> cases = {
      {"1 bit", Plain(13, 5, 1)},   {"4 bits", Plain(7, 4, 4)},
      {"8 bits", Plain(9, 3, 8)},   {"16 bits, 5-5-5", Plain(5, 3, 16)},
      {"24 bits", Plain(7, 5, 24)}, {"24 bits top-down", Plain(7, -5, 24)},
      {"32 bits", Plain(4, 3, 32)},
  };
  Picture fields = Plain(5, 3, 16);
  fields.compression = 3;
  fields.masks = {0xF800, 0x07E0, 0x001F};
  cases.push_back({"16 bits, 5-6-5 bit fields", fields});
  Picture alpha = Plain(4, 3, 32);
  alpha.compression = 3;
  alpha.header_size = 108;
  alpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  cases.push_back({"32 bits with alpha", alpha});
  Picture rle8;
  rle8.width = 6;
  rle8.height = 3;
  rle8.bits = 8;
  rle8.compression = 1;
  rle8.pixels = std::string(
      "\x03\x05\x03\x09\0\0"
      "\0\x04\x01\x02\x03\x04\x02\x07\0\0"
      "\x06\x08\0\x01",
      20);
  cases.push_back({"run-length 8 bits", rle8});
  Picture rle4;
  rle4.width = 7;
  rle4.height = 2;
  rle4.bits = 4;
  rle4.compression = 2;
  rle4.pixels = std::string("\x07\x12\0\0\0\x07\x34\x56\x70\x80\0\x01", 12);
  cases.push_back({"run-length 4 bits", rle4});

  for (const Case& c : cases) {
    const std::string file = File(c.picture);
    ASSERT_EQ(BitmapProblem(file), std::nullopt) << c.what;
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(reinterpret_cast<const uchar*>(file.data()),
                                      static_cast<qsizetype>(file.size()), "BMP"))
        << c.what;
    const DecodedBitmap decoded = DecodeBitmap(file, {1000, 1000});
    ASSERT_EQ(decoded.size.width, static_cast<uint32_t>(expected.width())) << c.what;
    ASSERT_EQ(decoded.size.height, static_cast<uint32_t>(expected.height())) << c.what;
    const QImage argb = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < argb.height(); ++y) {
      for (int x = 0; x < argb.width(); ++x) {
        const uint32_t ours = decoded.pixels[static_cast<size_t>(y) * decoded.size.width + x];
        if (ours != argb.pixel(x, y)) {
          if (differing++ == 0)
            ADD_FAILURE() << c.what << " at " << x << "," << y << ": " << std::hex << ours
                          << " against " << argb.pixel(x, y);
        }
      }
    }
    EXPECT_EQ(differing, 0) << c.what;
  }
}

// Pixels that no run sets (a row or the picture ending early) are clear.
TEST(BitmapReader, WhatNoRunSetsIsClear) {
  Picture rle;
  rle.width = 4;
  rle.height = 2;
  rle.bits = 8;
  rle.compression = 1;
  rle.pixels = std::string("\x02\x01\0\0\x01\x02\0\x01", 8);
  const DecodedBitmap decoded = DecodeBitmap(File(rle), {4, 2});
  EXPECT_TRUE(decoded.has_alpha);
  const uint32_t one = 0xFF000000u | (0x102030 + 0x030507);
  const uint32_t two = 0xFF000000u | (0x102030 + 2 * 0x030507);
  EXPECT_EQ(decoded.pixels, (std::vector<uint32_t>{two, 0, 0, 0, one, one, 0, 0}));
}

TEST(BitmapReader, DecodesSmallerBySamplingTheStoredPixels) {
  Picture p = Plain(40, 20, 24);
  const std::string file = File(p);
  const DecodedBitmap whole = DecodeBitmap(file, {40, 20});
  const DecodedBitmap small = DecodeBitmap(file, {10, 10});
  ASSERT_EQ(small.size, (BitmapSize{10, 5}));
  ASSERT_EQ(small.pixels.size(), 50u);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 10; ++x)
      EXPECT_EQ(small.pixels[y * 10 + x], whole.pixels[(y * 4) * 40 + x * 4]) << x << "," << y;
  }
  // Runs are sampled alike.
  Picture rle;
  rle.width = 4;
  rle.height = 4;
  rle.bits = 8;
  rle.compression = 1;
  rle.pixels =
      std::string("\x02\x01\x02\x02\0\0\x04\x03\0\0\x01\x04\x03\x05\0\0\x04\x06\0\x01", 20);
  const DecodedBitmap runs = DecodeBitmap(File(rle), {2, 2});
  ASSERT_EQ(runs.size, (BitmapSize{2, 2}));
  const DecodedBitmap runs_whole = DecodeBitmap(File(rle), {4, 4});
  EXPECT_EQ(runs.pixels, (std::vector<uint32_t>{runs_whole.pixels[0], runs_whole.pixels[2],
                                                runs_whole.pixels[8], runs_whole.pixels[10]}));
}

TEST(FitWithin, KeepsProportionsAndAtLeastOnePixel) {
  struct Case {
    BitmapSize stored, most, fitted;
  } cases[] = {
      {{32, 32}, {40, 40}, {32, 32}},           {{8192, 4096}, {40, 40}, {40, 20}},
      {{4096, 8192}, {40, 40}, {20, 40}},       {{1000, 1}, {10, 10}, {10, 1}},
      {{8192, 4096}, {0, 0}, {1, 1}},           {{2400, 1600}, {800, 600}, {800, 533}},
      {{33554432, 1}, {1920, 1080}, {1920, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWithin(c.stored, c.most), c.fitted) << c.stored.width << "x" << c.stored.height;
  }
}

TEST(BitmapReader, RefusesWhatCannotBeDecodedWhole) {
  Picture p = Plain(7, 5, 24);
  std::string truncated = File(p);
  truncated.resize(truncated.size() - 3);
  truncated.replace(2, 4, std::string(4, '\0'));  // no declared size to disagree with
  Picture rle;
  rle.width = 3;
  rle.height = 2;
  rle.bits = 8;
  rle.compression = 1;
  rle.pixels = std::string("\x05\x01\0\x01", 4);
  for (const std::string& file : {truncated, File(rle)}) {
    EXPECT_NE(BitmapProblem(file), std::nullopt);
    EXPECT_THROW(DecodeBitmap(file, {10, 10}), BitmapError);
  }
}

}  // namespace
}  // namespace ebook
