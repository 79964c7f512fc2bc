// Sizes from the book brought onto the screen's available area (no window).
#include "viewer/rules/screen_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ebook {
namespace {

constexpr ScreenArea kArea{0, 30, 1920, 1050};  // a panel takes the top 30 pixels
constexpr PixelSize kDefault{640, 480};

std::string Text(PixelSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST(FitWindowSize, LargerThanTheAreaBecomesTheAreaAndZeroOrLessTheDefault) {
  struct Case {
    PixelSize asked;
    ScreenArea area;
    PixelSize fitted;
  } cases[] = {
      {{800, 600}, kArea, {800, 600}},
      {{1920, 1050}, kArea, {1920, 1050}},  // exactly the area
      {{1921, 1051}, kArea, {1920, 1050}},
      {{2000000000, -5}, kArea, {1920, 480}},  // each length on its own
      {{16777215, 600}, kArea, {1920, 600}},
      {{INT32_MAX, INT32_MAX}, kArea, {1920, 1050}},
      {{0, INT32_MIN}, kArea, {640, 480}},
      {{1, 1}, kArea, {1, 1}},
      {{0, 0}, {0, 0, 320, 240}, {320, 240}},  // the default too stays on a small screen
      {{-1, 5000}, {0, 0, 320, 240}, {320, 240}},
      {{5000, 5000}, {0, 0, 0, 0}, {640, 480}},  // no screen: no more than the default
      {{300, 200}, {0, 0, 0, -7}, {300, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWindowSize(c.asked, kDefault, c.area), c.fitted) << Text(c.asked);
  }
}

// Buttons and pictures: bounded by the area, but zero or less is kept (the button is empty).
TEST(BoundLength, AtMostTheAreaWithZeroOrLessKept) {
  struct Case {
    int64_t asked;
    int fallback;
    int available;
    int bounded;
  } cases[] = {
      {48, 48, 1920, 48},
      {2000000000, 48, 1920, 1920},
      {INT64_MAX, 48, 1920, 1920},
      {0, 48, 1920, 0},
      {-5, 48, 1920, -5},
      {INT32_MIN, 48, 1920, INT32_MIN},
      {INT64_MIN, 48, 1920, INT32_MIN},
      {1000, 48, 0, 48},  // no screen: the fallback bounds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoundLength(c.asked, c.fallback, c.available), c.bounded) << c.asked;
  }
}

TEST(CentredOn, TheWindowEndsOnTheArea) {
  struct Case {
    PixelSize size;
    ScreenArea area;
    PixelPoint corner;
  } cases[] = {
      {{640, 480}, kArea, {640, 315}},
      {{1920, 1050}, kArea, {0, 30}},
      {{1921, 1051}, {-1920, 30, 1920, 1050}, {-1920, 30}},  // too large: its corner on the area
      {{16777215, 16777215}, kArea, {0, 30}},
      {{101, 101},
       {INT32_MAX - 100, INT32_MAX - 100, 100, 100},
       {INT32_MAX - 100, INT32_MAX - 100}},
      {{0, 0}, {INT32_MAX - 100, 0, 100, 100}, {INT32_MAX - 50, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentredOn(c.size, c.area), c.corner) << Text(c.size);
}

}  // namespace
}  // namespace ebook
