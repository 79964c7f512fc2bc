#pragma once
// What a Windows bitmap file's headers claim, read before any pixel is decoded (no Qt).

#include <cstdint>
#include <optional>
#include <string_view>

namespace ebook {

// The most pixels a book's picture may have: 128 MiB at 4 bytes a pixel, a picture the size of an
// 8K screen (7680 x 4320) included. A run-length picture of a few bytes may claim any size, and
// its decoder would allocate all of it.
inline constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 25;

// Width times height as the information header gives them (a top-down picture's negative height
// counted as its length); nullopt when the headers are too short to say.
std::optional<uint64_t> BitmapPixelCount(std::string_view file);

}  // namespace ebook
