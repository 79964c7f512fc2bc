// A record's data never holds the markers the viewer searches for, even when its content does.
#include "ebook-build/record_compression.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "units/archive_writer.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

// Bytes that deflate cannot shrink, so it keeps them as they are: like a PNG's or JPEG's.
Bytes Noise(size_t size, uint32_t seed) {
  Bytes out;
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out += static_cast<char>(seed >> 24);
  }
  return out;
}

TEST(RecordCompression, UsesTheFixedLevelWhenNothingGetsInTheWay) {
  const Bytes page = "<html><body>" + std::string(2000, 'a') + "</body></html>";
  EXPECT_EQ(CompressRecord("A.HTM", page), DeflateZlibStream(page, kBookDeflateLevel));
}

TEST(RecordCompression, AvoidsMarkersThatIncompressibleContentHolds) {
  const Bytes start_inside = Noise(3000, 1) + "#1!#" + Noise(3000, 2);
  const Bytes end_inside = Noise(3000, 3) + "!2!#PICS/A.PNG" + Noise(3000, 4);
  for (const Bytes& content : {start_inside, end_inside}) {
    const Bytes usual = DeflateZlibStream(content, kBookDeflateLevel);
    ASSERT_TRUE(usual.find("#1!#") != Bytes::npos || usual.find("!2!#PICS/A.PNG") != Bytes::npos)
        << "the fixture must show the fault";
    const Bytes data = CompressRecord("PICS/A.PNG", content);
    EXPECT_EQ(data.find("#1!#"), Bytes::npos);
    EXPECT_EQ(data.find("!2!#PICS/A.PNG"), Bytes::npos);
    EXPECT_EQ(InflateZlibStream(data), content);
  }
}

TEST(RecordCompression, AnotherRecordsEndMarkerDoesNotMatter) {
  const Bytes content = Noise(500, 5) + "!2!#OTHER.HTM" + Noise(500, 6);
  EXPECT_EQ(CompressRecord("A.PNG", content), DeflateZlibStream(content, kBookDeflateLevel));
}

}  // namespace
}  // namespace ebook
