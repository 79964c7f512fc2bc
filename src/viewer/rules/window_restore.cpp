#include "viewer/rules/window_restore.h"

#include <algorithm>
#include <cstdint>

namespace ebook {
namespace {

bool HasArea(const ScreenArea& area) {
  return area.width > 0 && area.height > 0;
}

int64_t Overlap(int64_t start, int64_t length, int64_t area_start, int64_t area_length) {
  return std::max<int64_t>(
      0, std::min(start + length, area_start + area_length) - std::max(start, area_start));
}

// The start of a length that must lie within the area's; the length is at most the area's.
int StartWithin(int start, int length, int area_start, int area_length) {
  const int64_t last = int64_t{area_start} + area_length - length;
  return static_cast<int>(
      std::clamp<int64_t>(start, area_start, std::max<int64_t>(last, area_start)));
}

}  // namespace

bool ReaderMayResize(BorderKind border) {
  return border != BorderKind::kSingle && border != BorderKind::kToolWindow;
}

WindowRect BringOntoScreens(const WindowRect& outer, const std::vector<ScreenArea>& areas,
                            PixelSize fallback) {
  const ScreenArea* best = nullptr;
  int64_t best_overlap = 0;
  for (const ScreenArea& area : areas) {
    if (!HasArea(area)) continue;
    const int64_t overlap = Overlap(outer.x, outer.width, area.x, area.width) *
                            Overlap(outer.y, outer.height, area.y, area.height);
    if (best == nullptr || overlap > best_overlap) {
      best = &area;
      best_overlap = overlap;
    }
  }
  if (best == nullptr) {
    return {outer.x, outer.y, FitWindowLength(outer.width, fallback.width, 0),
            FitWindowLength(outer.height, fallback.height, 0)};
  }
  const PixelSize size = FitWindowSize({outer.width, outer.height}, fallback, *best);
  return {StartWithin(outer.x, size.width, best->x, best->width),
          StartWithin(outer.y, size.height, best->y, best->height), size.width, size.height};
}

WindowState RestoredWindow(const WindowState& stored, const WindowFrame& frame, PixelSize book_size,
                           const std::vector<ScreenArea>& areas) {
  const bool resizable = ReaderMayResize(frame.border);
  WindowRect outer = stored.normal;
  if (!resizable) {
    outer.width = book_size.width;
    outer.height = book_size.height;
  }
  const bool may_maximise = frame.placement == Placement::kMaximised ||
                            (resizable && frame.maximize_box && frame.system_menu);
  return {BringOntoScreens(outer, areas, book_size), stored.maximised && may_maximise};
}

int RestoredPaneWidth(int stored, int minimum, int window_width) {
  return std::clamp(stored, minimum, std::max(minimum, window_width - minimum));
}

}  // namespace ebook
