#pragma once
// How large the book's pictures are decoded: each at most the size it is drawn at, and all of
// them together within a bound, so that no picture of a book can make a start take gigabytes.

#include <cstdint>

#include "os/bitmap_reader.h"

namespace ebook {

// The bound of all pictures a start decodes together, in screen areas of the screen they are
// shown on: the splash (at most the screen), the logo (at most the screen) and the toolbar's
// buttons (at most their buttons, and all of them together one screen more).
inline constexpr uint64_t kPictureScreenAreas = 3;

// A screen area as a picture's bound; an 8K screen where no screen is known.
BitmapSize ScreenBound(int width, int height);

// Hands out the sizes pictures are decoded to from a budget of pixels.
class PictureBudget {
 public:
  explicit PictureBudget(uint64_t pixels) : left_(pixels) {}
  // The size a picture of `stored` size drawn within `drawn` is decoded to: FitWithin, then
  // smaller still, its proportions kept, where the budget has less left (at least 1 x 1). The
  // size is taken from the budget.
  BitmapSize Take(BitmapSize stored, BitmapSize drawn);
  uint64_t left() const { return left_; }

 private:
  uint64_t left_;
};

}  // namespace ebook
