#include "units/memory_stream.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

TEST(StringToStream, WritesFromTheStartAndRewinds) {
  MemoryStream stream;
  StringToStream("longer text", stream);
  EXPECT_EQ(stream.position(), 0u);
  StringToStream("short", stream);  // never truncates
  EXPECT_EQ(stream.bytes(), "shortr text");
  char buffer[8] = {};
  EXPECT_EQ(stream.read(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "short");
  EXPECT_EQ(stream.read(buffer, 8), 6u);
  EXPECT_EQ(stream.read(buffer, 8), 0u);
}

TEST(MemoryStream, WritingPastTheEndFillsWithZeros) {
  MemoryStream stream;
  stream.seek(3);
  stream.write("x");
  EXPECT_EQ(stream.bytes(), std::string("\0\0\0x", 4));
  stream.seek(10);
  char c;
  EXPECT_EQ(stream.read(&c, 1), 0u);
}

}  // namespace
}  // namespace ebook
