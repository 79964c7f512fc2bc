#include "viewer/toolbar_layout.h"

#include <algorithm>

#include "settings/devo_settings.h"

namespace ebook {

int ToolbarExtent(int64_t pixels) {
  return static_cast<int>(std::clamp<int64_t>(pixels, 0, kMaxToolbarExtent));
}

int ToolbarStripHeight(int button_height) {
  return ToolbarExtent(int64_t{button_height} + 6);
}

std::vector<ToolbarPlace> LayoutToolbar(std::string_view data, int button_width) {
  std::vector<ToolbarPlace> places;
  // Ten steps of a 32-bit width stay far inside 64 bits.
  int64_t x = 0;
  const int64_t step = int64_t{button_width} + 1;
  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    if (DataFlag(data, slot.data_position) != '1') continue;
    places.push_back({slot.button, static_cast<int>(std::clamp<int64_t>(x, -kMaxToolbarExtent,
                                                                        kMaxToolbarExtent))});
    x += step;
  }
  return places;
}

}  // namespace ebook
