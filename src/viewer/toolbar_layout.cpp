#include "viewer/toolbar_layout.h"

#include "settings/devo_settings.h"

namespace ebook {

std::vector<ToolbarPlace> LayoutToolbar(std::string_view data, int button_width) {
  std::vector<ToolbarPlace> places;
  int x = 0;
  const int step = button_width + 1;
  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    if (DataFlag(data, slot.data_position) != '1') continue;
    places.push_back({slot.button, x});
    x += step;
  }
  return places;
}

}  // namespace ebook
