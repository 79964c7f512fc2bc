#include "viewer/rules/toolbar_layout.h"

#include <algorithm>

#include "settings/devo_settings.h"

namespace ebook {

std::string_view ToolbarButtonName(int button) {
  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    if (slot.button == button) return slot.name;
  }
  return {};
}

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

ToolbarFit FitToolbarToWidth(const std::vector<ToolbarPlace>& places, int button_width,
                             int strip_width, int logo_width, int overflow_width) {
  const int64_t extent = ToolbarExtent(button_width);
  const auto right_of = [extent](const ToolbarPlace& place) { return place.left + extent; };
  ToolbarFit fit;
  int64_t buttons_right = 0;
  bool all_fit = true;
  for (const ToolbarPlace& place : places) {
    buttons_right = std::max(buttons_right, right_of(place));
    all_fit = all_fit && right_of(place) <= strip_width;
  }
  if (all_fit) {
    for (const ToolbarPlace& place : places) fit.shown.push_back(place.button);
    fit.logo_fits = places.empty() || int64_t{strip_width} - logo_width >= buttons_right;
    return fit;
  }
  // The overflow button takes the strip's right end; the buttons before it keep their places.
  fit.logo_fits = false;
  const int64_t room = int64_t{strip_width} - std::max(overflow_width, 0);
  fit.overflow_left = static_cast<int>(std::max<int64_t>(room, 0));
  for (const ToolbarPlace& place : places) {
    if (fit.overflow.empty() && right_of(place) <= room) {
      fit.shown.push_back(place.button);
    } else {
      fit.overflow.push_back(place.button);
    }
  }
  return fit;
}

}  // namespace ebook
