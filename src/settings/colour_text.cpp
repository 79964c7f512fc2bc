#include "settings/colour_text.h"

#include <array>
#include <optional>
#include <string>

#include "settings/integer_text.h"
#include "units/byte_text.h"
#include "units/errors.h"

namespace ebook {
namespace {

struct NamedColour {
  std::string_view name;
  uint32_t value;
};

constexpr uint32_t System(uint32_t index) {
  return kSystemColourBase + index;
}

constexpr std::array<NamedColour, 52> kNamedColours{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", System(0)},
    {"clBackground", System(1)},
    {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)},
    {"clMenu", System(4)},
    {"clWindow", System(5)},
    {"clWindowFrame", System(6)},
    {"clMenuText", System(7)},
    {"clWindowText", System(8)},
    {"clCaptionText", System(9)},
    {"clActiveBorder", System(10)},
    {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)},
    {"clHighlight", System(13)},
    {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},
    {"clBtnShadow", System(16)},
    {"clGrayText", System(17)},
    {"clBtnText", System(18)},
    {"clInactiveCaptionText", System(19)},
    {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)},
    {"cl3DLight", System(22)},
    {"clInfoText", System(23)},
    {"clInfoBk", System(24)},
    // index 25 has no name
    {"clHotLight", System(26)},
    {"clGradientActiveCaption", System(27)},
    {"clGradientInactiveCaption", System(28)},
    {"clMenuHighlight", System(29)},
    {"clMenuBar", System(30)},
    {"clNone", kColourNone},
    {"clDefault", kColourDefault},
}};

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

uint32_t ColourFromText(std::string_view text) {
  for (const NamedColour& colour : kNamedColours) {
    if (EqualIgnoringAsciiCase(text, colour.name)) return colour.value;
  }
  if (const std::optional<int32_t> number = ParseSettingInteger(text)) {
    return static_cast<uint32_t>(*number);
  }
  throw EConvertError::NotAnInteger(std::string(text));
}

bool IsSystemColour(uint32_t colour) {
  return (colour & 0xFF000000) == kSystemColourBase;
}

int SystemColourIndex(uint32_t colour) {
  return IsSystemColour(colour) ? static_cast<int>(colour & 0x00FFFFFF) : -1;
}

}  // namespace ebook
