#pragma once
// Sizes from a book brought onto the screen. A book may ask for any 32-bit size; a window, button
// or picture larger than the screen cannot be seen whole, and its drawing surface would cost
// gigabytes (the web view's surface, at 16777215 pixels wide, cannot be made at all).

#include <cstdint>

namespace ebook {

// The part of a screen that windows may take (without the desktop's panels), in pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The most a length may take on an area `available` pixels long; an area that reports no length
// (no screen) allows `fallback`.
int LargestLength(int available, int fallback);

// A window's outer length: zero or less gives `fallback`, more than the area gives the area.
int FitWindowLength(int64_t asked, int fallback, int available);

// Both lengths of a window's outer size, each on its own.
PixelSize FitWindowSize(PixelSize asked, PixelSize fallback, const ScreenArea& area);

// A length the book asks for that is not a window's (a button's, a picture's): more than the area
// gives the area; zero or less is left as it is.
int BoundLength(int64_t asked, int fallback, int available);

// The top-left corner of a window of outer size `size` centred on `area`. A window larger than the
// area keeps its top-left corner on it.
PixelPoint CentredOn(PixelSize size, const ScreenArea& area);

}  // namespace ebook
