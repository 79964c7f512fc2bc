#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace ebook {
namespace {

using namespace std::string_literals;

struct FindCase {
  const char* label;
  std::string text;
  std::string section;
  std::string key;
  std::optional<std::string> expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.label;
}

class SettingsTextFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(SettingsTextFind, FindsWhatTheRulesSay) {
  const FindCase& c = GetParam();
  const SettingsText text(c.text);
  const std::optional<std::string_view> found = text.Find(c.section, c.key);
  if (c.expected) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, *c.expected);
  } else {
    EXPECT_FALSE(found.has_value()) << "found '" << *found << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsTextFind,
    ::testing::Values(
        FindCase{"plain", "[cEve]\r\nwidth=640\r\n", "cEve", "width", "640"},
        FindCase{"section and key in other case", "[CEVE]\r\nWidth=800", "cEve", "width", "800"},
        FindCase{"lookup in other case", "[cEve]\r\nwidth=800", "CEVE", "WIDTH", "800"},
        FindCase{"header name trimmed", "[ \tcEve  ]\r\nwidth=1", "cEve", "width", "1"},
        FindCase{"line trimmed before header test", "  [cEve]\t\r\nwidth=1", "cEve", "width", "1"},
        FindCase{"key and value trimmed", "[s]\r\n  key \t=  a b  \r\n", "s", "key", "a b"},
        FindCase{"split at the first =", "[s]\r\nurl=a=b==c", "s", "url", "a=b==c"},
        FindCase{"empty value is present", "[cInfo]\r\ntitle=\r\n", "cInfo", "title", ""},
        FindCase{"empty key", "[s]\r\n=v", "s", "", "v"},
        FindCase{"comment skipped", "[s]\r\n;k=1", "s", ";k", std::nullopt},
        FindCase{"indented comment skipped", "[s]\r\n   ;k=1", "s", ";k", std::nullopt},
        FindCase{"semicolon later in line kept", "[s]\r\nk=1 ; two", "s", "k", "1 ; two"},
        FindCase{"line without = never found", "[s]\r\nk\r\n", "s", "k", std::nullopt},
        FindCase{"key before first header", "width=1\r\n[cEve]\r\n", "cEve", "width", std::nullopt},
        FindCase{"key before first header has no section", "width=1\r\n[cEve]", "", "width",
                 std::nullopt},
        FindCase{"missing section", "[a]\r\nk=1", "b", "k", std::nullopt},
        FindCase{"key of another section", "[a]\r\nk=1\r\n[b]\r\nj=2", "b", "k", std::nullopt},
        FindCase{"empty section name", "[]\r\nk=1", "", "k", "1"},
        FindCase{"unclosed bracket stays a plain line", "[a]\r\n[b\r\nk=1", "a", "k", "1"},
        FindCase{"bracketed key is not a header", "[a]\r\n[x]y=1", "a", "[x]y", "1"},
        FindCase{"last key of a name counts", "[s]\r\nk=1\r\nK=2\r\nk=3", "s", "k", "3"},
        FindCase{"second section of a name searched",
                 "[cEve]\r\nwidth=1\r\n[x]\r\n[cEve]\r\nwidth=2", "cEve", "width", "2"},
        FindCase{"key only in first of two sections", "[cEve]\r\nstart=hi\r\n[cEve]\r\nwidth=2",
                 "cEve", "start", std::nullopt},
        FindCase{"repeated name in other case", "[cEve]\r\nstart=hi\r\n[CEVE]\r\n", "cEve", "start",
                 std::nullopt},
        FindCase{"whole text trimmed of controls", "\x01\x02 \t[s]\r\nk=v\x7f\x1f\x01", "s", "k",
                 "v\x7f"},
        FindCase{"text ends at first NUL", "[s]\r\nk=1\0\r\nj=2"s, "s", "j", std::nullopt},
        FindCase{"NUL cuts a value", "[s]\r\nk=ab\0cd"s, "s", "k", "ab"},
        FindCase{"leading NULs trimmed, not a cut", "\0\0[s]\r\nk=1"s, "s", "k", "1"},
        FindCase{"byte-order mark keeps first header shut",
                 "\xEF\xBB\xBF[cSettings]\r\nhome=1.htm\r\n[cEve]\r\nwidth=1", "cSettings", "home",
                 std::nullopt},
        FindCase{"byte-order mark: next header opens",
                 "\xEF\xBB\xBF[cSettings]\r\nhome=1.htm\r\n[cEve]\r\nwidth=1", "cEve", "width",
                 "1"},
        FindCase{"blank lines between", "[s]\r\n\r\n \r\nk=1", "s", "k", "1"},
        FindCase{"lone LF ends a line", "[s]\nk=1\nj=2", "s", "j", "2"},
        FindCase{"lone CR ends a line", "[s]\rk=1\rj=2", "s", "k", "1"},
        FindCase{"LF CR is two line ends", "[s]\n\rk=1", "s", "k", "1"},
        FindCase{"high bytes kept", "[s]\r\nt=\xE4\xF6\xFC", "s", "t", "\xE4\xF6\xFC"}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(SettingsTextLongLine, KeepsTheFirst4096BytesOfALine) {
  const std::string value(5000, 'x');
  const SettingsText text("[cInfo]\r\nabout=" + value + "\r\nweb=w");
  const auto about = text.Find("cInfo", "about");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->size(), 4096u - 6u);  // "about=" takes 6 of the 4096
  EXPECT_EQ(text.Find("cInfo", "web"), "w");
}

TEST(SettingsTextLongLine, CutsBeforeTrimming) {
  // Leading blanks count towards the 4096 bytes of the line.
  const SettingsText text("[s]\r\n" + std::string(10, ' ') + "k=" + std::string(5000, 'x'));
  const auto k = text.Find("s", "k");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->size(), 4096u - 12u);
}

TEST(SettingsTextLongLine, DroppedTailIsNotALine) {
  std::string line = "k=" + std::string(4094, 'x');  // exactly 4096 bytes
  line += "\xff[t]";                                 // beyond the cut: not a header
  const SettingsText text("[s]\r\n" + line + "\r\nj=1");
  EXPECT_EQ(text.Find("s", "k"), std::string(4094, 'x'));
  EXPECT_EQ(text.Find("s", "j"), "1") << "the tail must not open a section";
  EXPECT_FALSE(text.Find("t", "j"));
}

TEST(SettingsTextLongLine, LongHeaderLineLosesItsBracket) {
  const SettingsText text("[a]\r\n[" + std::string(5000, 'n') + "]\r\nk=1");
  EXPECT_EQ(text.Find("a", "k"), "1");
}

TEST(SettingsTextEmpty, EmptyAndHeaderlessTextsHoldNothing) {
  for (const std::string& raw : {""s, "   \r\n\t"s, "width=1\r\nheight=2"s, "x\0[s]\r\nk=1"s}) {
    const SettingsText text(raw);
    EXPECT_FALSE(text.Find("", "width"));
    EXPECT_FALSE(text.Find("s", "k"));
  }
}

struct TypedCase {
  const char* value_line;  // the line under [s]; nullptr: no key at all
  int32_t default_int;
  int32_t expected_int;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << (c.value_line ? c.value_line : "(absent)") << " default " << c.default_int;
}

class ReadSettingIntegerCases : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ReadSettingIntegerCases, ConvertsOrFallsBack) {
  const TypedCase& c = GetParam();
  std::string raw = "[s]\r\n";
  if (c.value_line) raw += c.value_line;
  EXPECT_EQ(ReadSettingInteger(SettingsText(raw), "s", "v", c.default_int), c.expected_int)
      << (c.value_line ? c.value_line : "(absent)");
}

INSTANTIATE_TEST_SUITE_P(Values, ReadSettingIntegerCases,
                         ::testing::Values(TypedCase{"v=800", 640, 800},
                                           TypedCase{"v=0x300", 640, 768},
                                           TypedCase{"v=$300", 640, 768},
                                           TypedCase{"v=800px", 640, 640},
                                           TypedCase{"v=", 640, 640}, TypedCase{nullptr, 640, 640},
                                           TypedCase{"v =  -12 ", 640, -12},
                                           TypedCase{"v=0", 640, 0}, TypedCase{"v=1 2", 640, 640}));

struct BoolCase {
  const char* value_line;
  bool default_value;
  bool expected;
};

void PrintTo(const BoolCase& c, std::ostream* os) {
  *os << (c.value_line ? c.value_line : "(absent)") << " default " << c.default_value;
}

class ReadSettingBoolCases : public ::testing::TestWithParam<BoolCase> {};

TEST_P(ReadSettingBoolCases, NonZeroIsTrue) {
  const BoolCase& c = GetParam();
  std::string raw = "[PFiles]\r\n";
  if (c.value_line) raw += c.value_line;
  EXPECT_EQ(ReadSettingBool(SettingsText(raw), "PFiles", "UseTOC", c.default_value), c.expected)
      << (c.value_line ? c.value_line : "(absent)") << " default " << c.default_value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadSettingBoolCases,
    ::testing::Values(BoolCase{"UseTOC=1", false, true}, BoolCase{"UseTOC=0", true, false},
                      BoolCase{"UseTOC=2", false, true}, BoolCase{"UseTOC=-1", false, true},
                      BoolCase{"UseTOC=$10", false, true}, BoolCase{"UseTOC=yes", false, false},
                      BoolCase{"UseTOC=yes", true, true}, BoolCase{"UseTOC=true", false, false},
                      BoolCase{"UseTOC=", true, true}, BoolCase{nullptr, true, true},
                      BoolCase{nullptr, false, false}));

TEST(ReadSettingString, ValueDefaultAndEmpty) {
  const SettingsText text("[cInfo]\r\ntitle=\r\nauthor=Ann\r\n");
  EXPECT_EQ(ReadSettingString(text, "cInfo", "title", "VORPEX eDevo"), "");
  EXPECT_EQ(ReadSettingString(text, "cInfo", "author", "x"), "Ann");
  EXPECT_EQ(ReadSettingString(text, "cInfo", "web", "none"), "none");
  EXPECT_EQ(ReadSettingString(text, "cEve", "author", "none"), "none");
}

}  // namespace
}  // namespace ebook
