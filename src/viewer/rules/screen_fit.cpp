/*
 * Brings lengths and positions onto a screen area, one axis at a time. LargestLength sets the
 * upper bound that both the window and the other lengths are clamped to.
 */
#include "viewer/rules/screen_fit.h"

#include <algorithm>
#include <limits>

namespace ebook {

int LargestLength(int available, int fallback) {
  return available > 0 ? available : std::max(fallback, 0);
}

int FitWindowLength(int64_t asked, int fallback, int available) {
  const int largest = LargestLength(available, fallback);
  const int64_t length = asked > 0 ? asked : fallback;
  // The clamp runs in 64 bits before narrowing, so a huge `asked` cannot wrap. It also bounds the
  // fallback: a negative one ends as 0.
  return static_cast<int>(std::clamp<int64_t>(length, 0, largest));
}

PixelSize FitWindowSize(PixelSize asked, PixelSize fallback, const ScreenArea& area) {
  return {FitWindowLength(asked.width, fallback.width, area.width),
          FitWindowLength(asked.height, fallback.height, area.height)};
}

int BoundLength(int64_t asked, int fallback, int available) {
  return static_cast<int>(std::clamp<int64_t>(asked, std::numeric_limits<int>::min(),
                                              LargestLength(available, fallback)));
}

namespace {

int CentredStart(int start, int available, int length) {
  // 64 bits: the area's start plus half its length may pass 32 bits on a hostile platform.
  const int64_t centred = int64_t{start} + (int64_t{available} - length) / 2;
  // A length of 800 on 1920 from 0 starts at 560; one of 2120 would start at -100 and is held at
  // 0.
  return static_cast<int>(std::max<int64_t>(centred, start));
}

}  // namespace

PixelPoint CentredOn(PixelSize size, const ScreenArea& area) {
  return {CentredStart(area.x, area.width, size.width),
          CentredStart(area.y, area.height, size.height)};
}

}  // namespace ebook
