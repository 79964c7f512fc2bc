/*
 * Picks the sizes pictures are decoded to, charging each to one shrinking budget, so pictures
 * taken earlier leave less for later ones.
 */
#include "viewer/rules/picture_budget.h"

#include <algorithm>
#include <cmath>

namespace ebook {

BitmapSize ScreenBound(int width, int height) {
  if (width <= 0 || height <= 0) return {7680, 4320};
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

BitmapSize PictureBudget::Take(BitmapSize stored, BitmapSize drawn) {
  BitmapSize size = FitWithin(stored, drawn);
  if (size.pixels() > left_) {
    // Pixels go with the product of both sides, hence the root: 1000 x 1000 with 250000 left gives
    // 0.5, a bound of 500 x 500.
    const double share = std::sqrt(static_cast<double>(left_) / static_cast<double>(size.pixels()));
    size = FitWithin(stored, {static_cast<uint32_t>(size.width * share),
                              static_cast<uint32_t>(size.height * share)});
    // Rounding up to one pixel a side may still pass what is left.
    while (size.pixels() > left_ && (size.width > 1 || size.height > 1)) {
      size = FitWithin(stored, {std::max(1u, size.width - 1), std::max(1u, size.height - 1)});
    }
  }
  // A 1 x 1 picture may pass an empty budget; the cap keeps the unsigned total from wrapping.
  left_ -= std::min(left_, size.pixels());
  return size;
}

}  // namespace ebook
