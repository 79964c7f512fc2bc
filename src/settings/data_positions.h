#pragma once
// The positions of the DATA flag string that the viewer reads, by name, and what each digit there
// means: the viewer tests its positions through these names, and the builder explains them to
// authors from the same table, so the two cannot drift apart.

#include <span>
#include <string_view>

namespace ebook {

// Books carry this many flags; later characters are never read.
inline constexpr int kDataLength = 34;

inline constexpr int kDataBackButton = 1;
inline constexpr int kDataNextButton = 2;
inline constexpr int kDataReloadButton = 3;
inline constexpr int kDataHomeButton = 4;
inline constexpr int kDataStopButton = 5;
inline constexpr int kDataSearchButton = 6;
inline constexpr int kDataPrintButton = 7;
inline constexpr int kDataAboutButton = 8;
inline constexpr int kDataExitButton = 9;
inline constexpr int kDataContentButton = 10;
inline constexpr int kDataNoContextMenu = 11;
inline constexpr int kDataLogo = 16;
inline constexpr int kDataStretchLogo = 17;
inline constexpr int kDataExtractPages = 18;
inline constexpr int kDataNoToolbar = 19;
inline constexpr int kDataReadingOrder = 20;
inline constexpr int kDataAutoAdvance = 27;
inline constexpr int kDataBorder = 29;
inline constexpr int kDataPlacement = 30;
inline constexpr int kDataMinimizeBox = 31;
inline constexpr int kDataMaximizeBox = 32;
inline constexpr int kDataSystemMenu = 33;
inline constexpr int kDataToolbarAtBottom = 34;

struct DataValue {
  char digit;
  std::string_view meaning;
};

// A position the viewer reads: what it switches and the digits with a meaning there. Where the
// viewer tests only some digits, the behaviour of every other character is listed under the
// lowest digit it does not test.
struct DataPositionMeaning {
  int position;
  std::string_view what;
  std::span<const DataValue> values;
};

// Every position the viewer reads, in order; the others (12 to 15, 21 to 26, 28) mean nothing.
std::span<const DataPositionMeaning> DataPositionMeanings();

// The meaning of a position; nullptr for one the viewer does not read.
const DataPositionMeaning* FindDataPosition(int position);

}  // namespace ebook
