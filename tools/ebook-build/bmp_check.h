#pragma once
// The viewer loads its splash, logo and button pictures as Windows BMP files only; a picture that
// is anything else, or that cannot be decoded whole, fails in front of the reader, so the builder
// refuses it. Both judge a picture with the same reader (os/bitmap_reader.h).

#include <optional>
#include <string>
#include <string_view>

#include "os/bitmap_reader.h"

namespace ebook {

// Why `file` is not a BMP file the viewer decodes whole; nullopt when it is one.
std::optional<std::string> BmpProblem(std::string_view file);

// A picture with more than this many times the pixels of the place it is drawn at is far larger
// than it: the viewer decodes it down to that place, and the book carries the rest for nothing.
inline constexpr uint64_t kFarLargerFactor = 4;

// A warning for a picture without a problem that is far larger than `drawn` (a button's size, or
// the largest screen for the splash and the logo); nullopt when it is not.
std::optional<std::string> BmpSizeWarning(std::string_view file, BitmapSize drawn);

}  // namespace ebook
