#pragma once
// The reading state a book keeps beside its bookmark: the window, the side pane, the zoom, the
// scroll position of the bookmarked page and the search's choices, each as one text value of the
// book's store entry. A
// value that does not read as its format gives nothing, so a damaged or hand-edited store is
// ignored rather than reported.

#include <optional>
#include <string>
#include <string_view>

#include "settings/search_choices.h"

namespace ebook {

inline constexpr std::string_view kWindowValueName{"window"};
inline constexpr std::string_view kPaneValueName{"pane"};
inline constexpr std::string_view kZoomValueName{"zoom"};
inline constexpr std::string_view kScrollValueName{"scroll"};
inline constexpr std::string_view kSearchValueName{"search"};

// A window's outer rectangle (frame included), in screen pixels.
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The window as it was at closing: its normal rectangle, and whether it was maximised over it. A
// minimised window is kept as its normal one.
struct WindowState {
  WindowRect normal;
  bool maximised = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

enum class SidePane { kNone, kContents, kSearch };

// Which pane was open, and the pane's width (kept when none was open, for the next time one is).
struct PaneState {
  SidePane shown = SidePane::kNone;
  int width = 0;
  friend bool operator==(const PaneState&, const PaneState&) = default;
};

// The page's scroll offset in its own (CSS) pixels, so that it holds at any zoom.
struct ScrollOffset {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

// "<x> <y> <width> <height> normal|maximised"; the width and height are more than zero.
std::string FormatWindowState(const WindowState& state);
std::optional<WindowState> ParseWindowState(std::string_view text);

// "contents|search|none <width>"; the width is more than zero.
std::string FormatPaneState(const PaneState& state);
std::optional<PaneState> ParsePaneState(std::string_view text);

// The zoom factor in the shortest decimal form that reads back the same; only factors from the
// smallest to the largest zoom level read.
std::string FormatZoom(double factor);
std::optional<double> ParseZoom(std::string_view text);

// "<x> <y>", neither below zero.
std::string FormatScroll(const ScrollOffset& offset);
std::optional<ScrollOffset> ParseScroll(std::string_view text);

// "<order> <match>" in the words of the book's settings: "relevance text", "book source".
std::string FormatSearchChoices(const SearchChoices& choices);
std::optional<SearchChoices> ParseSearchChoices(std::string_view text);

}  // namespace ebook
