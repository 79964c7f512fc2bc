#include "zoom_steps.h"

#include <array>

namespace ebook {
namespace {
constexpr std::array<double, 17> kSteps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
// Factors that differ by less than this are one level (the engine rounds what it is given).
constexpr double kSame = 0.005;
}  // namespace

double NextZoom(double current, int direction) {
  if (direction > 0) {
    for (const double step : kSteps)
      if (step > current + kSame) return step;
    return kLargestZoom;
  }
  if (direction < 0) {
    for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step)
      if (*step < current - kSame) return *step;
    return kSmallestZoom;
  }
  return current;
}

}  // namespace ebook
