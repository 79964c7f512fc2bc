#include "settings/colour_text.h"

#include <gtest/gtest.h>

#include <string>

#include "thrown_message.h"
#include "units/errors.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

struct ColourCase {
  const char* text;
  uint32_t expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ColourFromTextCases : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFromTextCases, GivesTheColourValue) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(ColourFromText(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColourFromTextCases,
    ::testing::Values(ColourCase{"clBlack", 0x000000}, ColourCase{"clRed", 0x0000FF},
                      ColourCase{"CLRED", 0x0000FF}, ColourCase{"clred", 0x0000FF},
                      ColourCase{"ClReD", 0x0000FF}, ColourCase{"clBlue", 0xFF0000},
                      ColourCase{"clNavy", 0x800000}, ColourCase{"clTeal", 0x808000},
                      ColourCase{"clMoneyGreen", 0xC0DCC0}, ColourCase{"clSkyBlue", 0xF0CAA6},
                      ColourCase{"clCream", 0xF0FBFF}, ColourCase{"clMedGray", 0xA4A0A0},
                      ColourCase{"clWhite", 0xFFFFFF}, ColourCase{"clScrollBar", 0x80000000},
                      ColourCase{"clBtnFace", 0x8000000F}, ColourCase{"CLBTNFACE", 0x8000000F},
                      ColourCase{"cl3DDkShadow", 0x80000015}, ColourCase{"cl3dlight", 0x80000016},
                      ColourCase{"clInfoBk", 0x80000018}, ColourCase{"clHotLight", 0x8000001A},
                      ColourCase{"clMenuBar", 0x8000001E}, ColourCase{"clNone", 0x1FFFFFFF},
                      ColourCase{"clDefault", 0x20000000}, ColourCase{"CLDEFAULT", 0x20000000}));

INSTANTIATE_TEST_SUITE_P(Numbers, ColourFromTextCases,
                         ::testing::Values(ColourCase{"$0000FF", 0x0000FF},
                                           ColourCase{"0xFF0000", 0xFF0000},
                                           ColourCase{"x00FF00", 0x00FF00}, ColourCase{"255", 0xFF},
                                           ColourCase{"0", 0}, ColourCase{"-1", 0xFFFFFFFF},
                                           ColourCase{"$80000005", 0x80000005},
                                           ColourCase{"-2147483648", 0x80000000}));

TEST(ColourFromText, OtherTextsRaiseTheIntegerError) {
  for (const std::string text : {"clRedd", "", "red", "clRed ", "#FF0000", "$1000000000", "cl"}) {
    try {
      ColourFromText(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(ColourFromText, UnnamedSystemIndexHasNoName) {
  // Index 25 lies between clInfoBk and clHotLight but has no name.
  EXPECT_EQ(ThrownMessage<EConvertError>([] { ColourFromText("clSystemColor25"); }),
            "'clSystemColor25' is not a valid integer value");
  EXPECT_EQ(ColourFromText("$80000019"), 0x80000019u);
}

TEST(SystemColours, IndexOnlyForSystemColours) {
  struct Case {
    uint32_t colour;
    bool system;
    int index;
  };
  for (const Case& c :
       {Case{ColourFromText("clScrollBar"), true, 0}, Case{ColourFromText("clBtnFace"), true, 15},
        Case{ColourFromText("clMenuBar"), true, 30}, Case{ColourFromText("clRed"), false, -1},
        Case{ColourFromText("clNone"), false, -1}, Case{ColourFromText("clDefault"), false, -1},
        Case{0xFFFFFFFF, false, -1}, Case{0x00FFFFFF, false, -1}}) {
    EXPECT_EQ(IsSystemColour(c.colour), c.system) << std::hex << c.colour;
    EXPECT_EQ(SystemColourIndex(c.colour), c.index) << std::hex << c.colour;
  }
}

}  // namespace
}  // namespace ebook
