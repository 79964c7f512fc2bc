#pragma once
// Which toolbar buttons a book shows and where they stand.

#include <array>
#include <cstdint>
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

// The largest width, height or distance from the strip's edge the toolbar hands to a widget
// (Qt's QWIDGETSIZE_MAX): a book may ask for any 32-bit size, and sums of such sizes must neither
// overflow nor exceed what the widgets take.
inline constexpr int kMaxToolbarExtent = 16777215;

// A size as a widget takes it: 0 up to kMaxToolbarExtent.
int ToolbarExtent(int64_t pixels);

// The strip's height for a button height: 6 pixels more, as a widget takes it.
int ToolbarStripHeight(int button_height);

// The shown buttons in strip order, side by side from the left with a gap of 1 pixel; a hidden
// button takes no place. Left edges are computed in 64 bits and kept within
// -kMaxToolbarExtent..kMaxToolbarExtent.
std::vector<ToolbarPlace> LayoutToolbar(std::string_view data, int button_width);

}  // namespace ebook
