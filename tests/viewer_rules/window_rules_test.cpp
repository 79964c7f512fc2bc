// The main window's and the splash's rules that need no window.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>

#include "settings/data_positions.h"
#include "units/errors.h"
#include "viewer/rules/book_text.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/first_page.h"
#include "viewer/rules/splash_interval.h"
#include "viewer/rules/toolbar_layout.h"
#include "viewer/rules/window_frame.h"

namespace ebook {
namespace {

TEST(SplashInterval, SecondsBecomeMillisecondsModulo32Bits) {
  struct Case {
    const char* text;
    uint32_t interval;
  } cases[] = {
      {"3", 3000},         {"0", 1},  // 0 would never fire: the splash closes at once instead
      {"+2", 2000},        {"$A", 10000},
      {"-1", 4294966296u},  // many days: the splash stays while the viewer runs
      {"4294968", 704},     // 4294968000 ms is 2^32 + 704
  };
  for (const Case& c : cases) EXPECT_EQ(SplashIntervalMs(c.text), c.interval) << c.text;
}

TEST(SplashInterval, StrictConversionRejectsAnythingButAWholeNumber) {
  for (const char* text :
       {"", " 3", "3 ", "3\r\n", "3s", "1.5", "2147483648", "0x", "$123456789"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()),
                "'" + std::string(text) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
}

TEST(FirstPage, ArgumentBeatsBookmarkBeatsHome) {
  struct Case {
    bool bookmark_on;
    const char* bookmark;
    const char* argument;
    const char* expected;
  } cases[] = {
      {false, "", "", "http://ebook/1.htm"},
      {true, "", "", "http://ebook/1.htm"},                     // nothing stored yet
      {false, "http://ebook/2.htm", "", "http://ebook/1.htm"},  // switch off: ignored
      {true, "http://ebook/2.htm", "", "http://ebook/2.htm"},   // taken as stored
      {true, "http://ebook/2.htm", "3.htm", "http://ebook/3.htm"},
      {true, "http://ebook/2.htm", "deltemp", "http://ebook/2.htm"},
      {false, "", "deltemp", "http://ebook/1.htm"},
      {false, "", "DELTEMP", "http://ebook/DELTEMP"},  // only the exact marker
      // Commands in the bookmark or the argument: the page before them, or nothing.
      {true, "http://ebook/2.htm#do#open#/bin/sh", "", "http://ebook/2.htm"},
      {true, "#DO#EXIT#", "", "http://ebook/1.htm"},
      {true, "http://ebook/2.htm", "3.htm#DO#SHOW#x", "http://ebook/3.htm"},
      {true, "http://ebook/2.htm", "#DO#OPEN#/bin/sh", "http://ebook/2.htm"},
      // An extracted page as earlier viewers stored it; a bookmark that names no page is none.
      {true, "file:///tmp/TMP1-2/3.HTM#x", "", "http://ebook/3.HTM#x"},
      {true, "file:///tmp/TMP1-2/#DO#EXIT#", "", "http://ebook/1.htm"},
      {true, "http://ebook/", "", "http://ebook/1.htm"},
  };
  for (const Case& c : cases) {
    FirstPageChoice choice{"http://ebook/", "1.htm", c.bookmark_on, c.bookmark, c.argument};
    const ChosenPage page = ChooseFirstPage(choice);
    EXPECT_EQ(page.url, c.expected) << c.argument << " / " << c.bookmark;
    EXPECT_EQ(page.outside, page.url != "http://ebook/1.htm") << c.argument << " / " << c.bookmark;
  }
}

TEST(FirstPage, HomeIsUsedUnchanged) {
  FirstPageChoice choice{"/tmp/TMP1-2/", " a Page.HTM", false, "", ""};
  EXPECT_EQ(ChooseFirstPage(choice).url, "/tmp/TMP1-2/ a Page.HTM");
}

TEST(WindowFrame, BorderPlacementAndButtonsFromData) {
  // Builds a DATA string whose positions 29 to 33 are `tail`.
  const auto data = [](std::string tail) { return std::string(28, 'x') + tail; };
  using B = BorderKind;
  using P = Placement;
  struct Case {
    std::string data;
    WindowFrame frame;
  } cases[] = {
      {data("0"), {B::kNone, P::kCentred, true, true, true}},
      {data("10000"), {B::kSingle, P::kCentred, false, false, false}},
      {data("21111"), {B::kSizeable, P::kMinimised, true, true, true}},
      {data("22011"), {B::kSizeable, P::kMaximised, false, true, true}},
      {data("2x101"), {B::kSizeable, P::kSystemDefault, true, false, true}},
      {data("1"), {B::kSingle, P::kSystemDefault, true, true, true}},    // 30 to 33 beyond the end
      {data("30000"), {B::kToolWindow, P::kCentred, true, true, true}},  // 30 to 33 not read
      {data("42000"), {B::kSizeableToolWindow, P::kCentred, true, true, true}},
      {data("9200"), {B::kSizeable, P::kCentred, true, true, true}},  // other: as designed
      {"", {B::kSizeable, P::kCentred, true, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameFromData(c.data), c.frame) << c.data;
}

TEST(BookmarkKey, TrimmedTitleThenIdentifier) {
  EXPECT_EQ(BookmarkKeyName(" \tGuide \r\n", "{12-34}"), "Guide{12-34}");
  EXPECT_EQ(BookmarkKeyName("", "{12-34}"), "{12-34}");
  EXPECT_EQ(BookmarkKeyPath("A Book", ""), "VORPEX eDevo/A Book");
}

TEST(BookmarkKey, ABookCannotLeaveItsKey) {
  struct Case {
    const char* title;
    const char* enumber;
    const char* path;
  };
  const Case cases[] = {
      {"../../../.bashrc", "", "VORPEX eDevo/..%2F..%2F..%2F.bashrc"},
      {"..", "", "VORPEX eDevo/%2E%2E"},
      {".", "", "VORPEX eDevo/%2E"},
      {"", "", "VORPEX eDevo/"},
      {"a\\b", "{1}", "VORPEX eDevo/a%5Cb{1}"},
      {"100%", "/x", "VORPEX eDevo/100%25%2Fx"},
  };
  for (const Case& c : cases) EXPECT_EQ(BookmarkKeyPath(c.title, c.enumber), c.path) << c.title;
}

TEST(ErrorBoxText, FullStopUnlessTheMessageEndsInPunctuation) {
  EXPECT_EQ(ErrorBoxText("'x' is not a valid integer value"), "'x' is not a valid integer value.");
  EXPECT_EQ(ErrorBoxText("Bitmap image is not valid"), "Bitmap image is not valid.");
  EXPECT_EQ(ErrorBoxText("Done."), "Done.");
  EXPECT_EQ(ErrorBoxText("Stop!"), "Stop!");
  EXPECT_EQ(ErrorBoxText("(see above)"), "(see above)");
  EXPECT_EQ(ErrorBoxText("ends in /"), "ends in /.");
  EXPECT_EQ(ErrorBoxText(""), "");
}

// The box keeps the error's own text first and adds, after an empty line, what the reader can do.
TEST(ReaderErrorText, NamesTheRecordOrFolderAndWhatToDo) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {"corrupt settings", [] { throw EZDecompressionError("data error", "XSE1.KUVE"); },
       "data error.\n\nThe record XSE1.KUVE (the book's settings) of this book cannot be read: its "
       "data cannot be inflated (data error). The book file is damaged or incomplete: copy or "
       "download it again, or ask its author for a new copy."},
      {"button picture", [] { throw EZDecompressionError("buffer error", "B10.KUVE"); },
       "buffer error.\n\nThe record B10.KUVE (the picture of toolbar button 10) of this book "
       "cannot be read: its data cannot be inflated (buffer error). The book file is damaged or "
       "incomplete: copy or download it again, or ask its author for a new copy."},
      {"page past the bound, with a line break in its name",
       [] { throw ERecordTooLarge("A\nB.HTM"); },
       "insufficient memory.\n\nThe record A\\x0AB.HTM of this book cannot be read: it unpacks "
       "to more than 256 MB, the most one record may hold. The book was not made with "
       "ebook-build, or it is damaged; ask its author for a new copy."},
      {"record not known", [] { throw EZDecompressionError("data error"); }, "data error."},
      {"full temporary folder", [] { throw EFCreateError("/tmp/x/TMP1-2", ENOSPC); },
       "Cannot create file /tmp/x/TMP1-2.\n\nThe folder /tmp/x cannot be written to (No space "
       "left on device). Free some space there or make it writable, or start the book with "
       "TMPDIR set to a folder that you can write to."},
      {"other errors as they stand", [] { throw EConvertError::NotAnInteger("x"); },
       "'x' is not a valid integer value."},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& error) {
      EXPECT_EQ(ReaderErrorText(error), c.text) << c.what;
    }
  }
}

TEST(BookText, Utf8WhereValidWindows1252Otherwise) {
  EXPECT_EQ(DecodeBookText("plain"), u"plain");
  EXPECT_EQ(DecodeBookText("caf\xC3\xA9 \xE2\x82\xAC"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(DecodeBookText("\xF0\x9F\x93\x96"), u"\U0001F4D6");
  // One invalid sequence makes the whole text Windows-1252.
  EXPECT_EQ(DecodeBookText("caf\xE9 \x80 \xC3\xA9"), u"caf\u00E9 \u20AC \u00C3\u00A9");
  EXPECT_EQ(DecodeBookText("\x81\x8D\x9F"), u"\u0081\u008D\u0178");
  // Overlong forms and encoded surrogates are not UTF-8.
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));  // cut short
  EXPECT_TRUE(IsValidUtf8(""));
}

// The builder explains DATA from the table of data_positions.h: at the positions of the frame
// and the toolbar, each digit listed there must give a frame (or a strip) of its own, and every
// other digit one of theirs, so that the table names all the viewer does and nothing more.
TEST(DataPositions, TheTableListsWhatTheFrameAndTheToolbarDo) {
  const auto with = [](int position, char digit) {
    std::string data(kDataLength, '1');  // border 1: positions 30 to 33 are read
    data[static_cast<size_t>(position) - 1] = digit;
    return data;
  };
  struct Rule {
    int position;
    std::function<std::string(const std::string&)> outcome;
  };
  const auto frame = [](const std::string& data) {
    const WindowFrame f = FrameFromData(data);
    return std::to_string(static_cast<int>(f.border)) +
           std::to_string(static_cast<int>(f.placement)) + std::to_string(f.minimize_box) +
           std::to_string(f.maximize_box) + std::to_string(f.system_menu);
  };
  const auto strip = [](const std::string& data) {
    std::string places;
    for (const ToolbarPlace& place : LayoutToolbar(data, 48))
      places += std::to_string(place.button) + ",";
    return places;
  };
  std::vector<Rule> rules;
  for (const int position :
       {kDataBorder, kDataPlacement, kDataMinimizeBox, kDataMaximizeBox, kDataSystemMenu}) {
    rules.push_back({position, frame});
  }
  for (int position = kDataBackButton; position <= kDataContentButton; ++position) {
    rules.push_back({position, strip});
  }
  for (const Rule& rule : rules) {
    const DataPositionMeaning* meaning = FindDataPosition(rule.position);
    ASSERT_NE(meaning, nullptr) << rule.position;
    std::set<std::string> listed;
    for (const DataValue& value : meaning->values)
      listed.insert(rule.outcome(with(rule.position, value.digit)));
    EXPECT_EQ(listed.size(), meaning->values.size()) << "position " << rule.position;
    for (char digit = '0'; digit <= '9'; ++digit) {
      EXPECT_EQ(listed.count(rule.outcome(with(rule.position, digit))), 1u)
          << "position " << rule.position << " digit " << digit;
    }
  }
}

TEST(ToolbarLayout, ShownButtonsSideBySideInFixedOrder) {
  const std::vector<ToolbarPlace> all = LayoutToolbar("1111111111", 48);
  const std::vector<ToolbarPlace> expected = {{1, 0},    {2, 49},  {5, 98},  {3, 147}, {4, 196},
                                              {12, 245}, {6, 294}, {7, 343}, {8, 392}, {9, 441}};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(LayoutToolbar("0100000010", 30), (std::vector<ToolbarPlace>{{2, 0}, {9, 31}}));
  EXPECT_TRUE(LayoutToolbar("0000000000", 48).empty());
  EXPECT_TRUE(LayoutToolbar("", 48).empty());
}

// Any 32-bit size from the book: computed without overflow, handed to the widgets within
// 0..QWIDGETSIZE_MAX (places within its negative and positive), and exact wherever it fits.
TEST(ToolbarLayout, ExtremeSizesAreClampedToWhatWidgetsTake) {
  constexpr int kMax = 16777215;
  struct Case {
    int size;
    int extent;        // a button's width or height
    int strip_height;  // size + 6
    int second_left;   // the second shown button's left edge: size + 1
    int last_left;     // the tenth: 9 * (size + 1)
  } cases[] = {
      {48, 48, 54, 49, 441},
      {0, 0, 6, 1, 9},
      {-1, 0, 5, 0, 0},
      {-7, 0, 0, -6, -54},
      {kMax - 6, kMax - 6, kMax, kMax - 5, kMax},
      {kMax, kMax, kMax, kMax, kMax},
      {INT32_MAX - 6, kMax, kMax, kMax, kMax},
      {INT32_MAX, kMax, kMax, kMax, kMax},
      {INT32_MIN, 0, 0, -kMax, -kMax},
      {INT32_MIN + 5, 0, 0, -kMax, -kMax},
      {1864134, 1864134, 1864140, 1864135, kMax},  // the tenth just fits
      {1864135, 1864135, 1864141, 1864136, kMax},  // the tenth would stand past the bound
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToolbarExtent(c.size), c.extent) << c.size;
    EXPECT_EQ(ToolbarStripHeight(c.size), c.strip_height) << c.size;
    const std::vector<ToolbarPlace> places = LayoutToolbar("1111111111", c.size);
    ASSERT_EQ(places.size(), 10u) << c.size;
    EXPECT_EQ(places[0].left, 0) << c.size;
    EXPECT_EQ(places[1].left, c.second_left) << c.size;
    EXPECT_EQ(places[9].left, c.last_left) << c.size;
  }
  EXPECT_EQ(ToolbarExtent(int64_t{1} << 40), kMax);
  EXPECT_EQ(ToolbarExtent(-(int64_t{1} << 40)), 0);
}

// What a strip of some width shows of ten buttons 48 wide (ending at 489), a logo and the
// overflow button 20 wide: the logo yields first, then the last buttons go to the menu.
TEST(ToolbarFit, TheLogoYieldsBeforeButtonsLeaveForTheMenu) {
  const std::vector<ToolbarPlace> ten = LayoutToolbar("1111111111", 48);
  const std::vector<int> all = {1, 2, 5, 3, 4, 12, 6, 7, 8, 9};
  struct Case {
    int strip, logo;
    size_t shown;  // how many of the ten stay on the strip
    bool logo_fits;
    int overflow_left;
  } cases[] = {
      {800, 48, 10, true, 0},   {537, 48, 10, true, 0},   {536, 48, 10, false, 0},
      {489, 48, 10, false, 0},  {489, 0, 10, true, 0},  // a logo of no width covers nothing
      {488, 48, 9, false, 468}, {488, 0, 9, false, 468},  {461, 48, 9, false, 441},
      {460, 48, 9, false, 440}, {459, 48, 8, false, 439}, {150, 48, 2, false, 130},
      {68, 48, 1, false, 48},   {67, 48, 0, false, 47},   {10, 48, 0, false, 0},
      {0, 48, 0, false, 0},     {-5, 48, 0, false, 0},
  };
  for (const Case& c : cases) {
    const ToolbarFit fit = FitToolbarToWidth(ten, 48, c.strip, c.logo, 20);
    const std::string what = std::to_string(c.strip) + " logo " + std::to_string(c.logo);
    EXPECT_EQ(fit.shown, std::vector<int>(all.begin(), all.begin() + c.shown)) << what;
    EXPECT_EQ(fit.overflow, std::vector<int>(all.begin() + c.shown, all.end())) << what;
    EXPECT_EQ(fit.logo_fits, c.logo_fits) << what;
    if (!fit.overflow.empty()) {
      EXPECT_EQ(fit.overflow_left, c.overflow_left) << what;
    }
  }
  // A strip without buttons keeps its logo, however wide the logo is.
  EXPECT_EQ(FitToolbarToWidth({}, 48, 100, 300, 20), (ToolbarFit{{}, {}, true, 0}));
  // The logo may take all the room after the last shown button, and no pixel of a button.
  EXPECT_EQ(FitToolbarToWidth(LayoutToolbar("0100000010", 30), 30, 200, 139, 20),
            (ToolbarFit{{2, 9}, {}, true, 0}));
  EXPECT_EQ(FitToolbarToWidth(LayoutToolbar("0100000010", 30), 30, 200, 140, 20).logo_fits, false);
  // Sizes at the widgets' bound stay in order: the strip is far too short for them.
  const ToolbarFit huge = FitToolbarToWidth(LayoutToolbar("1111111111", kMaxToolbarExtent),
                                            kMaxToolbarExtent, 1920, 48, 20);
  EXPECT_TRUE(huge.shown.empty());
  EXPECT_EQ(huge.overflow, all);
  // Buttons of no width fit anywhere.
  EXPECT_EQ(FitToolbarToWidth(LayoutToolbar("1111111111", -7), -7, 10, 48, 20).shown, all);
}

}  // namespace
}  // namespace ebook
