// The splash, logo and button pictures must be BMP files whose headers agree with their size.
#include "ebook-build/bmp_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "builder_test_support.h"

namespace ebook {
namespace {

// Stores the low byte first, the order BMP fields use: 24 becomes 18 00 in hex. The bytes are
// overwritten where they stand and the string does not grow, so it must already reach `at + 2`.
void Set16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, then the high half. A negative number arrives converted modulo 2^32, so a height
// of -3 comes in as 0xFFFFFFFD and is stored as FD FF FF FF, which a signed reader takes back as
// -3.
void Set32(std::string& bytes, size_t at, uint32_t value) {
  Set16(bytes, at, value & 0xFFFF);
  Set16(bytes, at + 2, value >> 16);
}

// Offsets of the headers' fields.
constexpr size_t kDeclaredSize = 2, kPixelOffset = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22,
                 kPlanes = 26, kBits = 28, kCompression = 30, kColoursUsed = 46;

// `file` is a function rather than the bytes, so a picture is made only when its test asks for it.
struct BmpCase {
  const char* what;
  std::function<std::string()> file;
  bool accepted;
};

// GoogleTest finds this overload through the namespace of the type; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const BmpCase& c, std::ostream* os) {
  *os << c.what;
}

// The bytes come in by value, so the edit lands on a copy. That lets a case be one expression: a
// consistent picture with a field or two altered.
std::string Changed(std::string bytes, const std::function<void(std::string&)>& change) {
  change(bytes);
  return bytes;
}

std::string Bmp24() {
  return testing_support::MakeBmp(5, 3);
}

// A 3 x 3 run-length picture of 8 bits whose runs are `runs`.
std::string RunLength(const std::string& runs) {
  // A row of three 8-bit pixels is padded to 4 bytes, so the 12 bytes dropped are the three rows.
  // The declared size is set last because `runs` changes the length. In run-length data a count
  // and a colour repeat one pixel, while a leading 0 escapes: 0 0 ends the row, 0 1 ends the
  // picture, 0 2 steps right and down by the next two bytes, and 0 with n of 3 or more copies n
  // pixels. So 02 01 00 01 is two pixels and the end.
  std::string b = testing_support::MakeBmp(3, 3, 8);
  b.resize(b.size() - 12);
  b += runs;
  Set32(b, kCompression, 1);
  Set32(b, kDeclaredSize, static_cast<uint32_t>(b.size()));
  return b;
}

class BmpRules : public testing::TestWithParam<BmpCase> {};

// BmpProblem gives a reason or nothing, and having no reason is what counts as accepted. A
// mismatch prints the reason, or "accepted" when a faulty file got through.
TEST_P(BmpRules, AcceptExactlyConsistentFiles) {
  const auto problem = BmpProblem(GetParam().file());
  EXPECT_EQ(!problem.has_value(), GetParam().accepted) << problem.value_or("accepted");
}

// The refused run-length cases overstep a 3 x 3 picture: 04 01 puts four pixels in a row of three,
// three pairs of 00 00 leave the last row before a run begins, and 00 02 09 00 steps nine columns
// to the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRules,
    testing::Values(
        BmpCase{"24-bit", Bmp24, true},
        BmpCase{"8-bit with its palette", [] { return testing_support::MakeBmp(3, 3, 8); }, true},
        BmpCase{"top-down rows",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kHeight, -3); }); }, true},
        BmpCase{"declared size left 0",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kDeclaredSize, 0); }); }, true},
        BmpCase{"the old 12-byte header",
                [] {
                  // This header keeps its sizes in 16 bits, so the height is at 20 and not at
                  // kHeight, and Set16 writes the fields. The pixels follow at 14 + 12 = 26.
                  std::string b = "BM";
                  b += std::string(12, '\0');
                  Set32(b, kPixelOffset, 26);
                  b += std::string(12, '\0');
                  Set32(b, kHeaderSize, 12);
                  Set16(b, 18, 2);  // width
                  Set16(b, 20, 1);  // height
                  Set16(b, 22, 1);  // planes
                  Set16(b, 24, 24);
                  // One row of two 24-bit pixels takes 6 bytes, padded to 8 because BMP rows end
                  // on a multiple of 4.
                  b += std::string(8, '\x11');
                  Set32(b, kDeclaredSize, static_cast<uint32_t>(b.size()));
                  return b;
                },
                true},
        BmpCase{"run-length 8-bit",
                [] { return RunLength("\x03\x01\0\0\x03\x02\0\0\x03\x03\0\x01"); }, true},
        BmpCase{"run-length ending early",
                [] { return RunLength(std::string("\x02\x01\0\x01", 4)); }, true},
        BmpCase{"run-length with a step inside",
                [] { return RunLength(std::string("\x01\x01\0\x02\x01\x01\x01\x02\0\x01", 10)); },
                true},
        BmpCase{"a run past the end of its row",
                [] { return RunLength(std::string("\x04\x01\0\x01", 4)); }, false},
        BmpCase{"pixels as they stand past the end of their row",
                [] { return RunLength(std::string("\0\x05\1\2\3\4\5\0\0\x01", 10)); }, false},
        BmpCase{"runs below the last row",
                [] { return RunLength(std::string("\0\0\0\0\0\0\x01\x01\0\x01", 10)); }, false},
        BmpCase{"a step past the picture",
                [] { return RunLength(std::string("\0\x02\x09\0\0\x01", 6)); }, false},
        BmpCase{"pixels as they stand cut short by the end of the file",
                [] { return RunLength(std::string("\0\x03\1", 3)); }, false},
        BmpCase{
            "a declared size of 4 GB",
            [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kDeclaredSize, 0xFFFFFFFF); }); },
            false},
        BmpCase{"a PNG", [] { return std::string("\x89PNG\r\n\x1a\n", 8); }, false},
        BmpCase{"empty", [] { return std::string(); }, false},
        BmpCase{"only the signature", [] { return std::string("BM"); }, false},
        BmpCase{"headers cut short", [] { return Bmp24().substr(0, 30); }, false},
        BmpCase{"declared size one more than the file",
                [] {
                  return Changed(Bmp24(), [](auto& b) {
                    // The file has 54 + 3 x 16 = 102 bytes and declares 103.
                    Set32(b, kDeclaredSize, static_cast<uint32_t>(b.size() + 1));
                  });
                },
                false},
        BmpCase{"pixel rows missing",
                [] {
                  // Five 24-bit pixels take 15 bytes, padded to 16; the headers and two of the
                  // three rows are kept.
                  auto b = Bmp24().substr(0, 54 + 16 * 2);
                  // A declared size of 0 is accepted elsewhere in this list, so the missing row is
                  // the only thing left to refuse.
                  Set32(b, kDeclaredSize, 0);
                  return b;
                },
                false},
        BmpCase{"an unknown header size",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kHeaderSize, 41); }); }, false},
        BmpCase{"a header larger than the file",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kHeaderSize, 124); }); },
                false},
        BmpCase{"no width", [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kWidth, 0); }); },
                false},
        BmpCase{"no height", [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kHeight, 0); }); },
                false},
        BmpCase{"two planes",
                [] { return Changed(Bmp24(), [](auto& b) { Set16(b, kPlanes, 2); }); }, false},
        BmpCase{"7 bits a pixel",
                [] { return Changed(Bmp24(), [](auto& b) { Set16(b, kBits, 7); }); }, false},
        BmpCase{"JPEG compression",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kCompression, 4); }); }, false},
        BmpCase{"run-length 24-bit",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kCompression, 1); }); }, false},
        BmpCase{"run-length top-down",
                [] {
                  // BMP allows a negative height only for uncompressed rows, so the two changes
                  // clash.
                  return Changed(testing_support::MakeBmp(3, 3, 8), [](auto& b) {
                    Set32(b, kCompression, 1);
                    Set32(b, kHeight, static_cast<uint32_t>(-3));
                  });
                },
                false},
        BmpCase{"pixels inside the palette",
                [] {
                  // 54 is 14 + 40, the end of the headers, where the palette of an 8-bit picture
                  // begins.
                  return Changed(testing_support::MakeBmp(3, 3, 8),
                                 [](auto& b) { Set32(b, kPixelOffset, 54); });
                },
                false},
        BmpCase{"a palette larger than the depth allows",
                [] {
                  // Eight bits can name 2^8 = 256 colours, so 257 is the first count too many.
                  return Changed(testing_support::MakeBmp(3, 3, 8),
                                 [](auto& b) { Set32(b, kColoursUsed, 257); });
                },
                false},
        BmpCase{
            "pixels after the end",
            [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kPixelOffset, 0xFFFFFFF0); }); },
            false},
        BmpCase{"a width whose rows overflow",
                [] {
                  // A row would take about 6.4 billion bytes, beyond 32 bits, and all rows
                  // together about 1.38 x 10^19, beyond a signed 64-bit number. A product that
                  // wrapped could look small enough to fit the file.
                  return Changed(Bmp24(), [](auto& b) {
                    Set32(b, kWidth, 0x7FFFFFFF);
                    Set32(b, kHeight, 0x7FFFFFFF);
                  });
                },
                false},
        BmpCase{"the most negative height",
                [] { return Changed(Bmp24(), [](auto& b) { Set32(b, kHeight, 0x80000000); }); },
                false},
        // A few run-length bytes may claim any size; the viewer refuses more than 8192 x 4096.
        BmpCase{"run-length at the viewer's bound",
                [] {
                  return Changed(testing_support::MakeBmp(3, 3, 8), [](auto& b) {
                    Set32(b, kCompression, 1);
                    Set32(b, kWidth, 8192);
                    Set32(b, kHeight, 4096);
                  });
                },
                true},
        BmpCase{"run-length past the viewer's bound",
                [] {
                  // Differs from the accepted case before it by a single row, so the refusal can
                  // only come from the bound.
                  return Changed(testing_support::MakeBmp(3, 3, 8), [](auto& b) {
                    Set32(b, kCompression, 1);
                    Set32(b, kWidth, 8192);
                    Set32(b, kHeight, 4097);
                  });
                },
                false}));

// The builder warns of a picture far larger than where it is drawn, and only then.
TEST(BmpSizeWarning, APictureFarLargerThanWhereItIsDrawn) {
  // The limit is four times the pixels of the drawn area: 64 x 64 = 4096 is exactly 4 x 1024 and
  // passes, while 65 x 64 = 4160 is warned of.
  struct Case {
    int width, height;
    BitmapSize drawn;
    bool warned;
  } cases[] = {
      {32, 32, {32, 32}, false}, {64, 64, {32, 32}, false},  // four times: still near
      {65, 64, {32, 32}, true},  {800, 200, {40, 40}, true}, {800, 200, {1920, 1080}, false},
  };
  for (const Case& c : cases) {
    const auto warning = BmpSizeWarning(testing_support::MakeBmp(c.width, c.height), c.drawn);
    EXPECT_EQ(warning.has_value(), c.warned) << c.width << " x " << c.height;
  }
  // The picture keeps its proportions when drawn: 800 / 40 = 20 decides the scale, and 200 / 20
  // gives the height of 10 in the text.
  EXPECT_EQ(BmpSizeWarning(testing_support::MakeBmp(800, 200), {40, 40}).value_or(""),
            "the picture is 800 x 200 pixels but is drawn at most 40 x 10: the viewer decodes it "
            "down to that size");
  // Bytes that are no BMP get no size warning; refusing them is left to BmpProblem.
  EXPECT_FALSE(BmpSizeWarning("not a picture", {1, 1}));
}

}  // namespace
}  // namespace ebook
