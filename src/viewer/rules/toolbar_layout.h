#pragma once
// Which toolbar buttons a book shows and where they stand.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/data_positions.h"
#include "viewer/rules/toolbar_buttons.h"

namespace ebook {

// One toolbar button: its number in SpeedButton<n>, the DATA position that shows it, the
// record that may replace its picture and its name, the tooltip when the book gives no caption.
struct ToolbarButtonSlot {
  int button;
  int data_position;
  std::string_view picture_record;
  std::string_view name;
};

// The fixed order of the strip: Back, Next, Stop, Reload, Home, Content, Search, Print, About,
// Exit.
inline constexpr std::array<ToolbarButtonSlot, 10> kToolbarOrder{
    {{kBackButton, kDataBackButton, "B1.KUVE", "Back"},
     {kNextButton, kDataNextButton, "B2.KUVE", "Next"},
     {kStopButton, kDataStopButton, "B5.KUVE", "Stop"},
     {kReloadButton, kDataReloadButton, "B3.KUVE", "Reload"},
     {kHomeButton, kDataHomeButton, "B4.KUVE", "Home"},
     {kContentButton, kDataContentButton, "B10.KUVE", "Content"},
     {kSearchButton, kDataSearchButton, "B6.KUVE", "Search"},
     {kPrintButton, kDataPrintButton, "B7.KUVE", "Print"},
     {kAboutButton, kDataAboutButton, "B8.KUVE", "About"},
     {kExitButton, kDataExitButton, "B9.KUVE", "Exit"}}};

// The name of SpeedButton<button> in kToolbarOrder; empty for a button not in the strip.
std::string_view ToolbarButtonName(int button);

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

// What of the strip a window of some width shows. Where everything fits, the laid-out places
// stand as they are and the logo at the right end. When it does not, the logo yields first (it
// is hidden whenever it would cover a button); when the buttons alone are too wide, the last
// ones leave the strip for the overflow menu, whose button stands at the strip's right end.
struct ToolbarFit {
  std::vector<int> shown;     // SpeedButton<n> on the strip, in strip order
  std::vector<int> overflow;  // the ones only the overflow menu reaches, in strip order
  bool logo_fits = true;
  int overflow_left = 0;  // the overflow button's left edge, when `overflow` is not empty
  friend bool operator==(const ToolbarFit&, const ToolbarFit&) = default;
};

// `places` as LayoutToolbar gives them for `button_width`; the logo stands at
// strip_width - logo_width.
ToolbarFit FitToolbarToWidth(const std::vector<ToolbarPlace>& places, int button_width,
                             int strip_width, int logo_width, int overflow_width);

}  // namespace ebook
