/*
 * Turns the window, pane, zoom, scroll and search choices into short texts and back, each Format
 * function paired with a Parse function. The parsers of several fields first split the text by an
 * exact word count, then check each word, and give a value just when every word passes, so no
 * half-read state leaves them. Nothing is kept between calls. The order and wording of the fields
 * must change on both sides of a pair together, or values already stored stop reading.
 */
#include "viewer/rules/reading_state.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "viewer/rules/zoom_steps.h"

namespace ebook {
namespace {

// The words of a value, split at single blanks; an empty word (two blanks, a blank at either end)
// makes the value unreadable.
std::optional<std::vector<std::string_view>> Words(std::string_view text, size_t count) {
  std::vector<std::string_view> words;
  for (size_t start = 0;;) {
    const size_t blank = text.find(' ', start);
    // At the last word `blank` is npos, and substr cuts the huge count down to the rest of the
    // text. After a trailing blank `start` equals the size, which substr allows, giving the empty
    // word refused below.
    const std::string_view word = text.substr(start, blank - start);
    if (word.empty() || words.size() == count) return std::nullopt;
    words.push_back(word);
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  if (words.size() != count) return std::nullopt;
  return words;
}

// A whole decimal number in int's range, with an optional "-" and nothing else.
std::optional<int> Integer(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so "12px" yields 12 but is refused
  // because `end` falls short of the word's end. A number past int's range comes back as an error.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<int> Positive(std::string_view word) {
  const std::optional<int> value = Integer(word);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::optional<int> NotNegative(std::string_view word) {
  const std::optional<int> value = Integer(word);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// FormatPaneState and ParsePaneState both take their words from here, so the two cannot drift
// apart.
std::string_view PaneWord(SidePane pane) {
  switch (pane) {
    case SidePane::kContents:
      return "contents";
    case SidePane::kSearch:
      return "search";
    case SidePane::kNone:
      break;
  }
  return "none";
}

}  // namespace

std::string FormatWindowState(const WindowState& state) {
  return std::to_string(state.normal.x) + ' ' + std::to_string(state.normal.y) + ' ' +
         std::to_string(state.normal.width) + ' ' + std::to_string(state.normal.height) +
         (state.maximised ? " maximised" : " normal");
}

std::optional<WindowState> ParseWindowState(std::string_view text) {
  const auto words = Words(text, 5);
  if (!words) return std::nullopt;
  const std::optional<int> x = Integer((*words)[0]);
  const std::optional<int> y = Integer((*words)[1]);
  const std::optional<int> width = Positive((*words)[2]);
  const std::optional<int> height = Positive((*words)[3]);
  const std::string_view shown = (*words)[4];
  if (!x || !y || !width || !height || (shown != "normal" && shown != "maximised"))
    return std::nullopt;
  return WindowState{{*x, *y, *width, *height}, shown == "maximised"};
}

std::string FormatPaneState(const PaneState& state) {
  return std::string(PaneWord(state.shown)) + ' ' + std::to_string(state.width);
}

std::optional<PaneState> ParsePaneState(std::string_view text) {
  const auto words = Words(text, 2);
  if (!words) return std::nullopt;
  const std::optional<int> width = Positive((*words)[1]);
  // A width of 0, the default of PaneState, is written as "none 0" but refused here, so it reads
  // back as nothing.
  if (!width) return std::nullopt;
  for (const SidePane pane : {SidePane::kNone, SidePane::kContents, SidePane::kSearch}) {
    if ((*words)[0] == PaneWord(pane)) return PaneState{pane, *width};
  }
  return std::nullopt;
}

std::string FormatZoom(double factor) {
  // The shortest form of a double takes at most 24 characters, so it fits. to_chars writes no
  // closing zero; `end` alone marks the length.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, factor);
  if (error != std::errc()) return {};
  return std::string(text, end);
}

std::optional<double> ParseZoom(std::string_view text) {
  double factor = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // NaN fails both comparisons.
  if (!(factor >= kSmallestZoom && factor <= kLargestZoom)) return std::nullopt;
  return factor;
}

std::string FormatScroll(const ScrollOffset& offset) {
  return std::to_string(offset.x) + ' ' + std::to_string(offset.y);
}

std::optional<ScrollOffset> ParseScroll(std::string_view text) {
  const auto words = Words(text, 2);
  if (!words) return std::nullopt;
  // FormatScroll writes a negative offset as it is, but such a text gives nothing here.
  const std::optional<int> x = NotNegative((*words)[0]);
  const std::optional<int> y = NotNegative((*words)[1]);
  if (!x || !y) return std::nullopt;
  return ScrollOffset{*x, *y};
}

std::string FormatSearchChoices(const SearchChoices& choices) {
  return std::string(SearchOrderWord(choices.order)) + ' ' +
         std::string(SearchMatchWord(choices.match));
}

std::optional<SearchChoices> ParseSearchChoices(std::string_view text) {
  const auto words = Words(text, 2);
  if (!words) return std::nullopt;
  // The words exactly as written here: a store is no hand-written settings text.
  for (const SearchOrder order : {SearchOrder::kBookOrder, SearchOrder::kRelevance}) {
    // Once the order's word fits, the second word decides: an unknown match there leaves both
    // loops without a result.
    if ((*words)[0] != SearchOrderWord(order)) continue;
    for (const SearchMatch match : {SearchMatch::kSource, SearchMatch::kText}) {
      if ((*words)[1] == SearchMatchWord(match)) return SearchChoices{order, match};
    }
  }
  return std::nullopt;
}

}  // namespace ebook
