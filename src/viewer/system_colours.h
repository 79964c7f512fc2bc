#pragma once
// Colour values of the book's settings on screen: 0x00BBGGRR values as they are, system colours
// from the running style's palette.

#include <cstdint>
#include <optional>

#include <QColor>

namespace ebook {

// The colour a value stands for. A negative value is a system colour whose index is its low byte
// (so 0x80000000 plus the index); an index without a colour gives black. clNone gives a
// transparent colour, clDefault none: the control keeps its own.
std::optional<QColor> ScreenColour(uint32_t value);

// The running style's colour for a system colour index (clBtnFace is 15: the button face).
QColor SystemColour(int index);

}  // namespace ebook
