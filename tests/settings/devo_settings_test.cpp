#include "settings/devo_settings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "thrown_message.h"
#include "units/archive_image.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/exe_image.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

// A settings text as the builder writes it: lines joined by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

DevoSettingsValues Read(const std::string& text) {
  return ReadDevoSettings(SettingsText(text));
}

constexpr std::string_view kWorkedData = "1111111111101112001100l1yi10221110";

void ExpectAllDefaults(const DevoSettingsValues& s) {
  EXPECT_EQ(s.DATA, "");
  EXPECT_EQ(s.home, "");
  EXPECT_EQ(s.interval, 0);
  EXPECT_EQ(s.start, "");
  EXPECT_EQ(s.close, "");
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_FALSE(s.bookmark);
  EXPECT_EQ(s.title, "VORPEX eDevo");
  EXPECT_EQ(s.enumber, "");
  EXPECT_EQ(s.author, "");
  EXPECT_EQ(s.email, "");
  EXPECT_EQ(s.web, "");
  EXPECT_EQ(s.about, "");
  EXPECT_EQ(s.logoURL, "");
  EXPECT_EQ(s.bgColor, "");
  EXPECT_EQ(s.txColor, "");
  EXPECT_EQ(s.buttonheight, 45);
  EXPECT_EQ(s.buttonwidth, 48);
  for (const Bytes& caption : s.BL) EXPECT_EQ(caption, "");
  EXPECT_EQ(s.search[0], "Search current page:");
  EXPECT_EQ(s.search[1], "Search this page");
  EXPECT_EQ(s.search[2], "Search all pages for:");
  EXPECT_EQ(s.search[3], "Search results:");
  EXPECT_EQ(s.search[4], "Close");
  EXPECT_EQ(s.order, SearchOrder::kBookOrder);
  EXPECT_EQ(s.match, SearchMatch::kSource);
  EXPECT_FALSE(s.UseTOCauto);
  EXPECT_FALSE(s.UseTOC);
  for (int position = 1; position <= 34; ++position) {
    EXPECT_EQ(DataFlag(s.DATA, position), '\0') << position;
  }
}

TEST(ReadDevoSettings, TextsWithoutSectionsGiveDefaults) {
  ExpectAllDefaults(Read(""));
  ExpectAllDefaults(Read(Lines({"DATA=1111", "title=Book", "width=800"})));
  ExpectAllDefaults(Read(Lines({"; only a comment", "[unknown]", "title=Book"})));
}

TEST(ReadDevoSettings, ReadsEveryKeyFromItsSection) {
  // clang-format off
  const DevoSettingsValues s = Read(Lines({
      "[cSettings]", "DATA=" + std::string(kWorkedData), "home=1.htm",
      "[cNav]", "interval=12",
      "[cEve]", "start=Hello", "close=Bye", "width=800", "height=600", "bookmark=1",
      "[cInfo]", "title=My Book", "enumber={0A-1B}", "author=Ann", "email=a@b.c",
      "web=w.example", "about=About text",
      "[cTool]", "logoURL=http://x.example/", "bgColor=clRed", "txColor=$00FF00",
      "buttonheight=30", "buttonwidth=60",
      "BL1=Back", "BL2=Next", "BL3=Reload", "BL4=Home", "BL5=Stop",
      "BL6=Search", "BL7=Print", "BL8=About", "BL9=Exit", "BL10=Content",
      "[search]", "1=Find here:", "2=Find", "3=Find everywhere:", "4=Found:", "5=Shut",
      "[PFiles]", "UseTOCauto=1", "UseTOC=1",
  }));
  // clang-format on
  EXPECT_EQ(s.DATA, kWorkedData);
  EXPECT_EQ(s.home, "1.htm");
  EXPECT_EQ(s.interval, 12);
  EXPECT_EQ(s.start, "Hello");
  EXPECT_EQ(s.close, "Bye");
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_TRUE(s.bookmark);
  EXPECT_EQ(s.title, "My Book");
  EXPECT_EQ(s.enumber, "{0A-1B}");
  EXPECT_EQ(s.author, "Ann");
  EXPECT_EQ(s.email, "a@b.c");
  EXPECT_EQ(s.web, "w.example");
  EXPECT_EQ(s.about, "About text");
  EXPECT_EQ(s.logoURL, "http://x.example/");
  EXPECT_EQ(s.bgColor, "clRed");
  EXPECT_EQ(s.txColor, "$00FF00");
  EXPECT_EQ(s.buttonheight, 30);
  EXPECT_EQ(s.buttonwidth, 60);
  const char* captions[] = {"Back",   "Next",  "Reload", "Home", "Stop",
                            "Search", "Print", "About",  "Exit", "Content"};
  for (size_t i = 0; i < s.BL.size(); ++i) EXPECT_EQ(s.BL[i], captions[i]) << "BL" << i + 1;
  EXPECT_EQ(s.search[0], "Find here:");
  EXPECT_EQ(s.search[1], "Find");
  EXPECT_EQ(s.search[2], "Find everywhere:");
  EXPECT_EQ(s.search[3], "Found:");
  EXPECT_EQ(s.search[4], "Shut");
  EXPECT_TRUE(s.UseTOCauto);
  EXPECT_TRUE(s.UseTOC);
}

// The search pane's choices: a word the viewer does not know keeps the default, as an older
// viewer, which reads no such key, keeps it.
TEST(ReadDevoSettings, SearchChoicesFromTheirWords) {
  struct Case {
    std::vector<std::string> lines;
    SearchOrder order;
    SearchMatch match;
  };
  const std::vector<Case> cases = {
      {{"[search]", "order=relevance", "match=text"}, SearchOrder::kRelevance, SearchMatch::kText},
      {{"[Search]", "ORDER= Relevance ", "Match=TEXT"},
       SearchOrder::kRelevance,
       SearchMatch::kText},
      {{"[search]", "order=book", "match=source"}, SearchOrder::kBookOrder, SearchMatch::kSource},
      {{"[search]", "order=ranked", "match=visible"},
       SearchOrder::kBookOrder,
       SearchMatch::kSource},
      {{"[search]", "order=", "match="}, SearchOrder::kBookOrder, SearchMatch::kSource},
      {{"[search]", "order=relevance text"}, SearchOrder::kBookOrder, SearchMatch::kSource},
      {{"[cEve]", "order=relevance", "match=text"}, SearchOrder::kBookOrder, SearchMatch::kSource},
      {{"[search]", "order=book", "order=relevance"},
       SearchOrder::kRelevance,
       SearchMatch::kSource},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& line : c.lines) text += line + "\r\n";
    const DevoSettingsValues s = Read(text);
    EXPECT_EQ(s.order, c.order) << c.lines[1];
    EXPECT_EQ(s.match, c.match) << c.lines[1];
  }
}

TEST(ReadDevoSettings, KeysInTheWrongSectionAreNotRead) {
  const DevoSettingsValues s = Read(Lines({"[cInfo]", "width=800", "DATA=1", "[cEve]", "title=T",
                                           "[cTool]", "1=x", "[search]", "BL1=y"}));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.DATA, "");
  EXPECT_EQ(s.title, "VORPEX eDevo");
  EXPECT_EQ(s.search[0], "Search current page:");
  EXPECT_EQ(s.BL[0], "");
}

TEST(ReadDevoSettings, IntervalNeedsDataPosition27) {
  struct Case {
    std::string data;
    int32_t expected;
  };
  const std::string ones26(26, '1');
  for (const Case& c : {Case{ones26 + "1", 7}, Case{ones26 + "0", 0}, Case{ones26 + "2", 0},
                        Case{ones26, 0}, Case{"", 0}, Case{std::string(kWorkedData), 7}}) {
    const DevoSettingsValues s =
        Read(Lines({"[cSettings]", "DATA=" + c.data, "[cNav]", "interval=7"}));
    EXPECT_EQ(s.interval, c.expected) << "DATA=" << c.data;
  }
  // Switched on but not an integer: the default.
  EXPECT_EQ(Read(Lines({"[cSettings]", "DATA=" + ones26 + "1", "[cNav]", "interval=5s"})).interval,
            0);
}

TEST(ReadDevoSettings, EmptyTitleIsNotAbsentTitle) {
  EXPECT_EQ(Read(Lines({"[cInfo]", "title="})).title, "");
  EXPECT_EQ(Read(Lines({"[cInfo]", "author=A"})).title, "VORPEX eDevo");
  // An empty search text stays empty as well.
  EXPECT_EQ(Read(Lines({"[search]", "5="})).search[4], "");
}

TEST(ReadDevoSettings, OnlyTheLastOfTwoSectionsCounts) {
  const DevoSettingsValues s =
      Read(Lines({"[cEve]", "start=Hi", "width=800", "[cInfo]", "title=T", "[cEve]", "width=900"}));
  EXPECT_EQ(s.width, 900);
  EXPECT_EQ(s.start, "") << "start stood only in the first [cEve]";
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.title, "T");
}

TEST(ReadDevoSettings, HeaderAndKeyCaseDoNotMatter) {
  const DevoSettingsValues s = Read(
      Lines({"[CEVE]", "Width=800", "[ctool]", "LOGOURL=l", "bl10=ten", "[pfiles]", "usetoc=1"}));
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.logoURL, "l");
  EXPECT_EQ(s.BL[9], "ten");
  EXPECT_EQ(s.BL[0], "") << "BL10 must not be taken for BL1";
  EXPECT_TRUE(s.UseTOC);
}

TEST(ReadDevoSettings, IntegerNotations) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  for (const Case& c : {Case{"0x300", 768}, Case{"$300", 768}, Case{"800px", 640}, Case{"", 640},
                        Case{"-20", -20}, Case{"0", 0}}) {
    EXPECT_EQ(Read(Lines({"[cEve]", std::string("width=") + c.value})).width, c.expected)
        << c.value;
  }
}

TEST(ReadDevoSettings, BooleanValues) {
  struct Case {
    const char* value;
    bool expected;
  };
  for (const Case& c : {Case{"yes", false}, Case{"2", true}, Case{"-1", true}, Case{"0", false},
                        Case{"1", true}, Case{"true", false}}) {
    const DevoSettingsValues s = Read(
        Lines({"[PFiles]", std::string("UseTOC=") + c.value, std::string("UseTOCauto=") + c.value,
               "[cEve]", std::string("bookmark=") + c.value}));
    EXPECT_EQ(s.UseTOC, c.expected) << c.value;
    EXPECT_EQ(s.UseTOCauto, c.expected) << c.value;
    EXPECT_EQ(s.bookmark, c.expected) << c.value;
  }
}

TEST(ReadDevoSettings, KeyBeforeFirstHeaderIgnored) {
  const DevoSettingsValues s = Read(Lines({"width=800", "[cEve]", "height=600"}));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 600);
}

TEST(ReadDevoSettings, ByteOrderMarkHidesTheFirstSection) {
  const DevoSettingsValues s =
      Read("\xEF\xBB\xBF" + Lines({"[cSettings]", "DATA=1", "home=1.htm", "[cEve]", "width=800"}));
  EXPECT_EQ(s.DATA, "");
  EXPECT_EQ(s.home, "");
  EXPECT_EQ(s.width, 800);
}

TEST(ReadDevoSettings, LongTextsAreCutAt4096Bytes) {
  const DevoSettingsValues s = Read(Lines({"[cEve]", "start=" + std::string(6000, 's'), "width=800",
                                           "[cInfo]", "about=" + std::string(4090, 'a')}));
  EXPECT_EQ(s.start, std::string(4090, 's'));
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.about, std::string(4090, 'a')) << "a line of exactly 4096 bytes is kept whole";
}

TEST(DataFlag, WorkedReading) {
  struct Case {
    int position;
    char expected;
  };
  for (const Case& c :
       {Case{1, '1'},     Case{10, '1'}, Case{11, '1'}, Case{12, '0'}, Case{16, '2'},
        Case{17, '0'},    Case{18, '0'}, Case{19, '1'}, Case{20, '1'}, Case{23, 'l'},
        Case{25, 'y'},    Case{26, 'i'}, Case{27, '1'}, Case{29, '2'}, Case{30, '2'},
        Case{31, '1'},    Case{32, '1'}, Case{33, '1'}, Case{34, '0'}, Case{35, '\0'},
        Case{1000, '\0'}, Case{0, '\0'}, Case{-1, '\0'}}) {
    EXPECT_EQ(DataFlag(kWorkedData, c.position), c.expected) << c.position;
  }
}

TEST(DataFlag, ShortStringReadsNulBeyondItsEnd) {
  const std::string data(26, '1');
  EXPECT_EQ(DataFlag(data, 26), '1');
  for (int position = 27; position <= 34; ++position) EXPECT_EQ(DataFlag(data, position), '\0');
  EXPECT_EQ(DataFlag("", 1), '\0');
}

// LoadDevoSettings reads the process-wide image; each test puts its own book there.
class LoadDevoSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ExeImage() = ArchiveImage();
    DevoSettings() = DevoSettingsValues();
  }

  static void UseBook(const Bytes& archive) { ExeImage() = ArchiveImage(archive, 0); }
};

TEST_F(LoadDevoSettingsTest, FillsDevoSettingsFromTheRecord) {
  Bytes archive;
  AppendRecord(archive, "1.HTM", "<html>[cInfo]\r\ntitle=Wrong</html>");
  AppendRecord(archive, "XSE1.KUVE",
               Lines({"[cSettings]", "DATA=" + std::string(kWorkedData), "home=1.htm", "[cNav]",
                      "interval=3", "[cInfo]", "title=Loaded", "[cTool]", "BL4=Home"}));
  UseBook(archive);

  LoadDevoSettings();

  EXPECT_EQ(DevoSettings().title, "Loaded");
  EXPECT_EQ(DevoSettings().home, "1.htm");
  EXPECT_EQ(DevoSettings().interval, 3);
  EXPECT_EQ(DevoSettings().BL[3], "Home");
  EXPECT_EQ(DevoSettings().width, 640);
  EXPECT_EQ(DataFlag(16), '2');
  EXPECT_EQ(DataFlag(19), '1');
  EXPECT_EQ(DataFlag(35), '\0');
}

TEST_F(LoadDevoSettingsTest, NoSettingsRecordGivesDefaults) {
  Bytes with_settings;
  AppendRecord(with_settings, "XSE1.KUVE",
               Lines({"[cInfo]", "title=Earlier", "[cSettings]", "DATA=111"}));
  UseBook(with_settings);
  LoadDevoSettings();
  ASSERT_EQ(DevoSettings().title, "Earlier");

  Bytes without;
  AppendRecord(without, "1.HTM", "<html></html>");
  AppendRecord(without, "XTOC.KUVE", "toc");
  UseBook(without);
  LoadDevoSettings();

  ExpectAllDefaults(DevoSettings());
  EXPECT_EQ(DataFlag(1), '\0');
}

TEST_F(LoadDevoSettingsTest, CorruptRecordRaisesTheDecompressionError) {
  Bytes archive;
  AppendRawRecord(archive, "XSE1.KUVE", "not a zlib stream");
  UseBook(archive);
  EXPECT_EQ(ThrownMessage<EZDecompressionError>([] { LoadDevoSettings(); }), "data error");
}

}  // namespace
}  // namespace ebook
