#include "settings/data_positions.h"

#include <array>

namespace ebook {

namespace {

constexpr DataValue kShown[] = {{'0', "hidden"}, {'1', "shown"}};
constexpr DataValue kContextMenu[] = {{'0', "the engine's own"},
                                      {'1', "none, and no copying keys"}};
constexpr DataValue kLogo[] = {
    {'0', "the built-in picture"}, {'1', "toolbar/logo.bmp"}, {'2', "none"}};
constexpr DataValue kStretch[] = {{'0', "as drawn"}, {'1', "stretched to its place"}};
constexpr DataValue kDelivery[] = {{'0', "served"}, {'1', "extracted to a folder"}};
constexpr DataValue kToolbar[] = {{'0', "shown"}, {'1', "hidden"}};
constexpr DataValue kReadingOrder[] = {{'0', "home page first, Back and Next follow the history"},
                                       {'1', "the contents' order"},
                                       {'2', "home page first, Back and Next never move"}};
constexpr DataValue kAdvance[] = {{'0', "off"}, {'1', "every [cNav] interval seconds"}};
constexpr DataValue kBorder[] = {{'0', "none"},
                                 {'1', "single"},
                                 {'2', "sizeable"},
                                 {'3', "tool window"},
                                 {'4', "sizeable tool window"},
                                 {'5', "sizeable and centred"}};
constexpr DataValue kPlacement[] = {
    {'0', "centred"}, {'1', "minimised"}, {'2', "maximised"}, {'3', "the system's choice"}};
constexpr DataValue kBox[] = {{'0', "none"}, {'1', "shown"}};
constexpr DataValue kToolbarPlace[] = {{'0', "top"}, {'1', "bottom"}};

constexpr std::array kMeanings{
    DataPositionMeaning{kDataBackButton, "the Back button", kShown},
    DataPositionMeaning{kDataNextButton, "the Next button", kShown},
    DataPositionMeaning{kDataReloadButton, "the Reload button", kShown},
    DataPositionMeaning{kDataHomeButton, "the Home button", kShown},
    DataPositionMeaning{kDataStopButton, "the Stop button", kShown},
    DataPositionMeaning{kDataSearchButton, "the Search button", kShown},
    DataPositionMeaning{kDataPrintButton, "the Print button", kShown},
    DataPositionMeaning{kDataAboutButton, "the About button", kShown},
    DataPositionMeaning{kDataExitButton, "the Exit button", kShown},
    DataPositionMeaning{kDataContentButton, "the Content button", kShown},
    DataPositionMeaning{kDataNoContextMenu, "the pages' context menu", kContextMenu},
    DataPositionMeaning{kDataLogo, "the toolbar's logo", kLogo},
    DataPositionMeaning{kDataStretchLogo, "the logo's size, with position 16 at 1", kStretch},
    DataPositionMeaning{kDataExtractPages, "how pages reach the engine", kDelivery},
    DataPositionMeaning{kDataNoToolbar, "the toolbar", kToolbar},
    DataPositionMeaning{kDataReadingOrder, "the reading order", kReadingOrder},
    DataPositionMeaning{kDataAutoAdvance, "automatic page advance", kAdvance},
    DataPositionMeaning{kDataBorder, "the window's border", kBorder},
    DataPositionMeaning{kDataPlacement, "the window's placement, with border 1 or 2", kPlacement},
    DataPositionMeaning{kDataMinimizeBox, "the minimise box, with border 1 or 2", kBox},
    DataPositionMeaning{kDataMaximizeBox, "the maximise box, with border 1 or 2", kBox},
    DataPositionMeaning{kDataSystemMenu, "the system menu, with border 1 or 2", kBox},
    DataPositionMeaning{kDataToolbarAtBottom, "the toolbar's place", kToolbarPlace},
};

}  // namespace

std::span<const DataPositionMeaning> DataPositionMeanings() {
  return kMeanings;
}

const DataPositionMeaning* FindDataPosition(int position) {
  for (const DataPositionMeaning& meaning : kMeanings) {
    if (meaning.position == position) return &meaning;
  }
  return nullptr;
}

}  // namespace ebook
