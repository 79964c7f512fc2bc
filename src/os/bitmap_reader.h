#pragma once
// One reader of Windows bitmap files for the viewer and the builder (no Qt): both judge a picture
// alike, and refuse one that cannot be decoded whole. A picture is decoded straight to the size it
// is drawn at: only the pixels that size samples are kept, so a large picture costs no more memory
// than a small one and little more time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

struct BitmapSize {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t pixels() const { return uint64_t{width} * height; }
  bool operator==(const BitmapSize&) const = default;
};

// Why the file is not a bitmap that can be decoded whole (headers that disagree with the file,
// pixels that start past its end or are cut short, runs that leave the picture, more than
// kMaxBitmapPixels pixels); nullopt when it is one.
std::optional<std::string> BitmapProblem(std::string_view file);

// The stored size of a bitmap without a problem.
std::optional<BitmapSize> StoredBitmapSize(std::string_view file);

// The size a picture of `stored` size is decoded to when it is drawn within `most`: itself when it
// fits, else scaled down, its proportions kept, to fit (at least 1 x 1).
BitmapSize FitWithin(BitmapSize stored, BitmapSize most);

struct DecodedBitmap {
  BitmapSize size;
  bool has_alpha = false;
  // 0xAARRGGBB, rows from the top, `size.width` a row.
  std::vector<uint32_t> pixels;
};

class BitmapError : public std::exception {
 public:
  explicit BitmapError(std::string why) : why_(std::move(why)) {}
  const char* what() const noexcept override { return why_.c_str(); }

 private:
  std::string why_;
};

// The picture decoded to FitWithin(stored size, most), each pixel the stored one nearest to it.
// Raises BitmapError with BitmapProblem's text for a file that cannot be decoded whole.
DecodedBitmap DecodeBitmap(std::string_view file, BitmapSize most);

}  // namespace ebook
