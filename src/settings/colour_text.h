#pragma once
// Colour texts of the toolbar settings: a colour name or an integer, as a colour value 0x00BBGGRR.

#include <cstdint>
#include <string_view>

namespace ebook {

inline constexpr uint32_t kSystemColourBase = 0x80000000;
inline constexpr uint32_t kColourNone = 0x1FFFFFFF;
inline constexpr uint32_t kColourDefault = 0x20000000;

// One of the 52 colour names (clBlack ... clMenuBar, clNone, clDefault) in any ASCII case, or an
// integer in the settings notation taken as the value's bit pattern ("$0000FF" is red). Anything
// else raises EConvertError "'<text>' is not a valid integer value".
uint32_t ColourFromText(std::string_view text);

// System colours are kSystemColourBase plus the index of the colour in the desktop's palette.
bool IsSystemColour(uint32_t colour);
// The palette index of a system colour; -1 for any other value.
int SystemColourIndex(uint32_t colour);

}  // namespace ebook
