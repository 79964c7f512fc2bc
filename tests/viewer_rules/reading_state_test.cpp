// The reading state kept beside the bookmark: its stored texts, and the window and pane of the
// last run brought back onto the screens there are now (no window).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "viewer/rules/reading_state.h"
#include "viewer/rules/window_restore.h"

namespace ebook {
namespace {

// Checks two things in turn: the texts in which the reading state is stored, and the geometry that
// turns a stored window or pane width into one that fits. Values go through a Format function and
// back through its Parse function, and damaged texts go through the Parse functions alone. The
// geometry tests run tables of cases, the window ones against the same two screens and the same
// book size. A rectangle is given as x, y, width, height, while a failure message prints it as
// width x height + x + y.
std::string Text(const WindowRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// A parser that returns nothing fails these comparisons too, since an empty optional never equals
// a value.
TEST(ReadingStateText, EachValueReadsBackAsWritten) {
  // The place may take any int, negative ones included, while a width or height starts at 1.
  for (const WindowState& state : {
           WindowState{{120, 80, 1100, 800}, false},
           WindowState{{-1920, -30, 640, 480}, true},  // a screen left of and above the primary
           WindowState{{INT_MIN, INT_MAX, INT_MAX, 1}, false},
       }) {
    EXPECT_EQ(ParseWindowState(FormatWindowState(state)), state) << FormatWindowState(state);
  }
  // The literal pins the wording. A round trip alone would still pass if writer and parser changed
  // a word together, and texts already stored would then stop being read.
  EXPECT_EQ(FormatWindowState({{120, 80, 1100, 800}, true}), "120 80 1100 800 maximised");

  // The width is stored with kNone as well, so it survives a run that ended with no pane shown.
  for (const PaneState& state :
       {PaneState{SidePane::kContents, 240}, PaneState{SidePane::kSearch, 1},
        PaneState{SidePane::kNone, 300}}) {
    EXPECT_EQ(ParsePaneState(FormatPaneState(state)), state) << FormatPaneState(state);
  }
  EXPECT_EQ(FormatPaneState({SidePane::kSearch, 250}), "search 250");

  // Compared exactly, not nearly: 1.0999999046325684 written with only six or seven significant
  // digits would read back as 1.1.
  for (const double zoom : {0.25, 0.33, 1.0, 1.1, 1.0999999046325684, 5.0})
    EXPECT_EQ(ParseZoom(FormatZoom(zoom)), zoom) << FormatZoom(zoom);
  EXPECT_EQ(FormatZoom(1.25), "1.25");

  for (const ScrollOffset offset :
       {ScrollOffset{0, 0}, ScrollOffset{15, 4321}, ScrollOffset{INT_MAX, INT_MAX}})
    EXPECT_EQ(ParseScroll(FormatScroll(offset)), offset) << FormatScroll(offset);

  for (const SearchOrder order : {SearchOrder::kBookOrder, SearchOrder::kRelevance}) {
    for (const SearchMatch match : {SearchMatch::kSource, SearchMatch::kText}) {
      const SearchChoices choices{order, match};
      EXPECT_EQ(ParseSearchChoices(FormatSearchChoices(choices)), choices)
          << FormatSearchChoices(choices);
    }
  }
  EXPECT_EQ(FormatSearchChoices({SearchOrder::kRelevance, SearchMatch::kText}), "relevance text");
}

// A store edited by hand, written by another version or damaged gives nothing, never a guess.
TEST(ReadingStateText, AnythingElseReadsAsNothing) {
  // Most entries break a single rule: the closing word is required and its case counts, one blank
  // separates the fields, nothing may stand before or after them, and sizes are above zero.
  // 2147483648 is one more than INT_MAX, so it must be refused and not wrapped.
  for (const char* text : {
           "",
           "120 80 1100 800",
           "120 80 1100 800 normal x",
           "120 80 1100 800 minimised",
           "120 80 1100 800 Normal",
           "120  80 1100 800 normal",
           " 120 80 1100 800 normal",
           "120 80 1100 800 normal ",
           "120,80,1100,800,normal",
           "120 80 0 800 normal",
           "120 80 1100 -800 normal",
           "+120 80 1100 800 normal",
           "120 80 1100.5 800 normal",
           "120 80 2147483648 800 normal",
           "0x10 80 1100 800 normal",
           "120 80 1100 800 normal\n",
       }) {
    EXPECT_EQ(ParseWindowState(text), std::nullopt) << "'" << text << "'";
  }
  // The width is checked for "none" too, although no pane would show it.
  for (const char* text : {"", "contents", "contents 0", "contents -5", "Contents 240", "toc 240",
                           "contents 240 1", "search  240", "none 2147483648"}) {
    EXPECT_EQ(ParsePaneState(text), std::nullopt) << "'" << text << "'";
  }
  // Several of these are numbers to a more lenient parser: strtod takes " 1", "inf" and the
  // hexadecimal "0x1p0". "nan" compares false with both limits, so a test for "below the least or
  // above the greatest" alone would let it through.
  for (const char* text :
       {"", "0", "0.2", "5.01", "-1", "nan", "inf", "1,5", " 1", "1 ", "1x", "1e400", "0x1p0"}) {
    EXPECT_EQ(ParseZoom(text), std::nullopt) << "'" << text << "'";
  }
  // Zero is a valid offset, as the round trip shows, but a negative one is not.
  for (const char* text : {"", "10", "10 -1", "-1 10", "10 20 30", "10,20", "10 2e3"})
    EXPECT_EQ(ParseScroll(text), std::nullopt) << "'" << text << "'";
  // The settings' words, but only as the viewer writes them.
  for (const char* text : {"", "relevance", "text relevance", "Relevance text", "relevance  text",
                           "relevance text ", "book source x", "ranked text"})
    EXPECT_EQ(ParseSearchChoices(text), std::nullopt) << "'" << text << "'";
}

// Its bottom edge is at 30 + 1050 = 1080, which the expected y values below are counted from.
constexpr ScreenArea kPrimary{0, 30, 1920, 1050};  // a panel takes the top 30 pixels
// Starts where the primary ends and reaches to x = 3200, y = 1024.
constexpr ScreenArea kRight{1920, 0, 1280, 1024};
constexpr PixelSize kBook{640, 480};

// The screen is chosen first, then the size is cut to it, then the place is moved. At x = 1800 a
// width of 1100 has 120 pixels on the primary and 980 on the second, so x becomes 1920. Past the
// bottom right, x becomes 1920 - 1100 = 820 and y 1080 - 800 = 280. At the ends of int, x + width
// does not fit an int. With a screen of no area the book's size is the limit, so 9000 becomes 640
// and the place stays.
TEST(BringOntoScreens, TheFrameEndsWhollyOnOneScreen) {
  const std::vector<ScreenArea> two{kPrimary, kRight};
  struct Case {
    const char* what;
    WindowRect stored;
    std::vector<ScreenArea> areas;
    WindowRect placed;
  } cases[] = {
      {"fits", {100, 100, 1100, 800}, two, {100, 100, 1100, 800}},
      {"under the panel", {100, 0, 1100, 800}, two, {100, 30, 1100, 800}},
      {"past the bottom right", {1500, 900, 1100, 800}, {kPrimary}, {820, 280, 1100, 800}},
      {"left of and above the screen", {-500, -400, 800, 600}, {kPrimary}, {0, 30, 800, 600}},
      {"larger than the screen", {50, 50, 4000, 3000}, {kPrimary}, {0, 30, 1920, 1050}},
      {"on the second screen", {2000, 100, 1100, 800}, two, {2000, 100, 1100, 800}},
      {"mostly on the second screen", {1800, 100, 1100, 800}, two, {1920, 100, 1100, 800}},
      {"larger than the second screen", {2000, 0, 1900, 1200}, two, {1920, 0, 1280, 1024}},
      {"the second screen is gone", {2000, 100, 1100, 800}, {kPrimary}, {820, 100, 1100, 800}},
      {"on no screen at all", {-50000, 90000, 700, 500}, two, {0, 580, 700, 500}},
      {"at the ends of int", {INT_MAX, INT_MIN, INT_MAX, INT_MAX}, two, {0, 30, 1920, 1050}},
      {"screens without an area", {-10, 5, 9000, 300}, {{0, 0, 0, 0}}, {-10, 5, 640, 300}},
      {"no screen", {-10, 5, 600, 300}, {}, {-10, 5, 600, 300}},
  };
  for (const Case& c : cases) {
    const WindowRect placed = BringOntoScreens(c.stored, c.areas, kBook);
    EXPECT_EQ(placed, c.placed) << c.what << ": " << Text(placed);
  }
}

// Single and tool window borders take the book's size at the stored place; the others keep the
// stored size. A stored maximised state is kept only if the frame allows maximising or itself
// starts maximised, and a window left normal stays normal even then.
TEST(RestoredWindow, StoredPlaceWinsAndTheFrameDecidesSizeAndMaximised) {
  const WindowFrame sizeable;  // the designed sizeable border, centred
  WindowFrame single;
  single.border = BorderKind::kSingle;
  WindowFrame tool;
  tool.border = BorderKind::kToolWindow;
  WindowFrame single_maximised = single;
  single_maximised.placement = Placement::kMaximised;
  WindowFrame no_maximise_box;
  no_maximise_box.maximize_box = false;
  WindowFrame no_caption_buttons;
  no_caption_buttons.system_menu = false;
  WindowFrame starts_minimised;
  starts_minimised.placement = Placement::kMinimised;
  WindowFrame frameless;
  frameless.border = BorderKind::kNone;

  const WindowRect stored{200, 100, 1100, 800};
  struct Case {
    const char* what;
    WindowFrame frame;
    bool stored_maximised;
    WindowState restored;
  } cases[] = {
      {"sizeable", sizeable, false, {stored, false}},
      {"sizeable, maximised", sizeable, true, {stored, true}},
      {"frameless, maximised", frameless, true, {stored, true}},
      {"single keeps the book's size", single, false, {{200, 100, 640, 480}, false}},
      {"single cannot be maximised", single, true, {{200, 100, 640, 480}, false}},
      {"tool window keeps the book's size", tool, true, {{200, 100, 640, 480}, false}},
      {"single that starts maximised", single_maximised, true, {{200, 100, 640, 480}, true}},
      {"single that starts maximised, left normal",
       single_maximised,
       false,
       {{200, 100, 640, 480}, false}},
      {"without a maximise box", no_maximise_box, true, {stored, false}},
      {"without caption buttons", no_caption_buttons, true, {stored, false}},
      {"starts minimised: the stored normal state wins", starts_minimised, false, {stored, false}},
  };
  for (const Case& c : cases) {
    const WindowState restored =
        RestoredWindow({stored, c.stored_maximised}, c.frame, kBook, {kPrimary});
    // Size and state are compared apart, so that a failure tells which of the two went wrong.
    EXPECT_EQ(restored.normal, c.restored.normal) << c.what << ": " << Text(restored.normal);
    EXPECT_EQ(restored.maximised, c.restored.maximised) << c.what;
  }

  // The book's size is brought onto the screen the stored place is on, too.
  const WindowState moved =
      RestoredWindow({{3000, 500, 640, 480}, false}, single, {1900, 1000}, {kPrimary, kRight});
  // The stored place is on the right screen: 1900 is cut to its width of 1280, which forces x to
  // 1920, and y becomes 1024 - 1000 = 24.
  EXPECT_EQ(moved.normal, (WindowRect{1920, 24, 1280, 1000})) << Text(moved.normal);
}

// The page is left the same minimum as the pane, so the widest pane in 1100 is 1100 - 163 = 937.
// In a window of 200 only 37 would remain, and the pane's minimum of 163 wins.
TEST(RestoredPaneWidth, TheMinimumForThePaneAndAsMuchForThePage) {
  struct Case {
    int stored, minimum, window, width;
  } cases[] = {
      {240, 163, 1100, 240},     {100, 163, 1100, 163}, {1000, 163, 1100, 937},
      {INT_MAX, 163, 1100, 937}, {300, 163, 200, 163},  // a window too narrow for both
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoredPaneWidth(c.stored, c.minimum, c.window), c.width)
        << c.stored << " in " << c.window;
}

}  // namespace
}  // namespace ebook
