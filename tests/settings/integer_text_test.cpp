#include "settings/integer_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace ebook {
namespace {

struct IntegerCase {
  const char* text;
  std::optional<int32_t> expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ParseSettingIntegerCases : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseSettingIntegerCases, ConvertsTheWholeText) {
  const IntegerCase& c = GetParam();
  EXPECT_EQ(ParseSettingInteger(c.text), c.expected) << '"' << c.text << '"';
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr std::optional<int32_t> kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseSettingIntegerCases,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"640", 640}, IntegerCase{"+7", 7},
                      IntegerCase{"-7", -7}, IntegerCase{"-0", 0}, IntegerCase{"000042", 42},
                      IntegerCase{"0000000000000000000042", 42}, IntegerCase{"2147483647", kMax},
                      IntegerCase{"-2147483648", kMin}, IntegerCase{"2147483648", kNone},
                      IntegerCase{"-2147483649", kNone}, IntegerCase{"4294967295", kNone},
                      IntegerCase{"99999999999999999999999999", kNone}, IntegerCase{"+-1", kNone},
                      IntegerCase{"--1", kNone}, IntegerCase{"+", kNone}, IntegerCase{"-", kNone}));

INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseSettingIntegerCases,
    ::testing::Values(
        IntegerCase{"$300", 768}, IntegerCase{"0x300", 768}, IntegerCase{"0X300", 768},
        IntegerCase{"x300", 768}, IntegerCase{"X300", 768}, IntegerCase{"$aBcD", 0xABCD},
        IntegerCase{"$0", 0}, IntegerCase{"$12345678", 0x12345678}, IntegerCase{"$7FFFFFFF", kMax},
        IntegerCase{"$80000000", kMin}, IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"0xffffffff", -1},
        IntegerCase{"$000000001", kNone}, IntegerCase{"$100000000", kNone},
        IntegerCase{"0x123456789", kNone}, IntegerCase{"$", kNone}, IntegerCase{"0x", kNone},
        IntegerCase{"x", kNone}, IntegerCase{"-$1", kNone}, IntegerCase{"+0x1", kNone},
        IntegerCase{"$-1", kNone}, IntegerCase{"$+1", kNone}, IntegerCase{"$G", kNone},
        IntegerCase{"0x0x1", kNone}, IntegerCase{"00x1", kNone}, IntegerCase{"$$1", kNone},
        IntegerCase{"#FF", kNone}, IntegerCase{"0h", kNone}));

INSTANTIATE_TEST_SUITE_P(NotIntegers, ParseSettingIntegerCases,
                         ::testing::Values(IntegerCase{"", kNone}, IntegerCase{" ", kNone},
                                           IntegerCase{" 1", kNone}, IntegerCase{"1 ", kNone},
                                           IntegerCase{"800px", kNone}, IntegerCase{"1.5", kNone},
                                           IntegerCase{"1e3", kNone}, IntegerCase{"yes", kNone},
                                           IntegerCase{"1,000", kNone}, IntegerCase{"$ 1", kNone}));

TEST(ParseSettingInteger, StopsAtAnEmbeddedNul) {
  using namespace std::string_literals;
  EXPECT_EQ(ParseSettingInteger("12\0"s + "3"), std::nullopt);
}

}  // namespace
}  // namespace ebook
