#include "viewer/rules/zoom_steps.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

TEST(NextZoom, StepsAsBrowsersDoAndStopsAtTheEnds) {
  const struct {
    double current;
    int direction;
    double next;
  } cases[] = {
      {1.0, +1, 1.1},  {1.0, -1, 0.9},   {1.1, -1, 1.0},  {0.25, -1, 0.25}, {5.0, +1, 5.0},
      {1.05, +1, 1.1},  // between two steps: the nearer one in that direction
      {1.05, -1, 1.0},  {1.104, +1, 1.25},  // the engine rounds 1.1 a little
      {0.1, +1, 0.25},  {9.0, -1, 5.0},  {1.5, 0, 1.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NextZoom(c.current, c.direction), c.next) << c.current << " " << c.direction;
}

}  // namespace
}  // namespace ebook
