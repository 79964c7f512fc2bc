#pragma once
// Which toolbar buttons a book shows and where they stand.

#include <array>
#include <string_view>
#include <vector>

namespace ebook {

// One toolbar button: its number in SpeedButton<n>, the DATA position that shows it and the
// record that may replace its picture.
struct ToolbarButtonSlot {
  int button;
  int data_position;
  std::string_view picture_record;
};

// The fixed order of the strip: Back, Next, Stop, Reload, Home, Content, Search, Print, About,
// Exit.
inline constexpr std::array<ToolbarButtonSlot, 10> kToolbarOrder{{{1, 1, "B1.KUVE"},
                                                                  {2, 2, "B2.KUVE"},
                                                                  {5, 5, "B5.KUVE"},
                                                                  {3, 3, "B3.KUVE"},
                                                                  {4, 4, "B4.KUVE"},
                                                                  {12, 10, "B10.KUVE"},
                                                                  {6, 6, "B6.KUVE"},
                                                                  {7, 7, "B7.KUVE"},
                                                                  {8, 8, "B8.KUVE"},
                                                                  {9, 9, "B9.KUVE"}}};

struct ToolbarPlace {
  int button;  // SpeedButton<n>
  int left;    // pixels from the strip's left end
  friend bool operator==(const ToolbarPlace&, const ToolbarPlace&) = default;
};

// The shown buttons in strip order, side by side from the left with a gap of 1 pixel; a hidden
// button takes no place.
std::vector<ToolbarPlace> LayoutToolbar(std::string_view data, int button_width);

}  // namespace ebook
