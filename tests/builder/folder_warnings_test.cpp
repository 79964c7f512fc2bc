// Settings and splash files that the viewer would take differently than the author meant are
// warned about; the book is built all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"

namespace ebook {
namespace {

// One case: the sample folder with some files changed and others taken out, and the single warning
// that this must cause.
struct FolderWarning {
  const char* what;
  // Whole files by name: a content given here replaces the sample's file of that name or adds a
  // new one.
  testing_support::FolderFiles changes;
  std::vector<std::string> removed;
  std::string message;  // after the book folder's path
};

// GoogleTest finds this function by the argument's type, so it must stay in the same namespace as
// FolderWarning. It makes a failing case show its short description in place of the raw bytes of
// the struct.
void PrintTo(const FolderWarning& c, std::ostream* os) {
  *os << c.what;
}

class FolderWarnings : public testing::TestWithParam<FolderWarning> {};

// The sample folder's settings (ten lines) and an empty line; cases add sections from line 12.
const std::string kSettings = testing_support::SampleFolder()["book.ini"] + "\r\n";

TEST_P(FolderWarnings, AreReportedAndTheBookIsBuilt) {
  const FolderWarning& c = GetParam();
  testing_support::TempFolder folder;
  // Works on a copy of the sample: changes go in first and removals come after, so a name given in
  // both lists would end up missing.
  testing_support::FolderFiles files = testing_support::SampleFolder();
  for (const auto& [name, content] : c.changes) files[name] = content;
  for (const std::string& name : c.removed) files.erase(name);
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // Compares the whole error output, not a part of it: exactly one message, with its path and line
  // number, and nothing more. A new case must therefore give no cause for a second warning, for
  // example by leaving UseTOC out while toc.txt is there.
  EXPECT_EQ(result.err, folder / "book/" + c.message + "\n");
  // A warning must not stop the build, so the book has to exist besides the good exit code.
  EXPECT_TRUE(PathExists(folder / "b"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderWarnings,
    testing::Values(
        FolderWarning{"a byte-order mark",
                      {{"book.ini",
                        "\xEF\xBB\xBF[cInfo]\r\ntitle=T\r\n[cSettings]\r\nDATA="
                        "1111111111000000000000000000201110\r\n"
                        "home=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n"}},
                      {},
                      "book.ini:1: warning: the file begins with a UTF-8 byte-order mark; the "
                      "viewer then ignores the keys of its first section"},
        FolderWarning{"a table of contents asked for but missing",
                      {},
                      {"toc.txt"},
                      "book.ini:9: warning: UseTOC asks for a table of contents, but the folder "
                      "has no toc.txt"},
        FolderWarning{"the book's logo asked for but missing",
                      {},
                      {"toolbar/logo.bmp"},
                      "book.ini:2: warning: DATA position 16 asks for the book's logo, but the "
                      "folder has no toolbar/logo.bmp"},
        FolderWarning{"a splash picture without seconds",
                      {},
                      {"splash/seconds.txt"},
                      "splash/picture.bmp: warning: there is no splash/seconds.txt, so the viewer "
                      "shows no splash"},
        FolderWarning{"splash seconds without a picture",
                      {},
                      {"splash/picture.bmp"},
                      "splash/seconds.txt: warning: there is no splash/picture.bmp, so the splash "
                      "shows nothing"},
        FolderWarning{"an empty DATA",
                      {{"book.ini",
                        "[cSettings]\r\nDATA= \r\nhome=index.htm\r\n[PFiles]\r\n"
                        "UseTOC=1\r\n"}},
                      {},
                      "book.ini:2: warning: [cSettings] DATA is empty or missing: the viewer then "
                      "shows no toolbar buttons and opens no page"},
        FolderWarning{"no DATA at all",
                      {{"book.ini", "[cSettings]\r\nhome=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n"}},
                      {},
                      "book.ini: warning: [cSettings] DATA is empty or missing: the viewer then "
                      "shows no toolbar buttons and opens no page"},
        FolderWarning{
            "a toc.txt the settings do not ask for",
            {{"book.ini",
              "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=index.htm\r\n"}},
            {},
            "book.ini: warning: the folder has a toc.txt, but [PFiles] UseTOC is not "
            "switched on, so the viewer does not load the table of contents"},
        FolderWarning{"a toc.txt switched off",
                      {{"book.ini",
                        "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=index."
                        "htm\r\n[PFiles]\r\nUseTOC=0\r\n"}},
                      {},
                      "book.ini:5: warning: the folder has a toc.txt, but [PFiles] UseTOC is not "
                      "switched on, so the viewer does not load the table of contents"},
        FolderWarning{"a DATA shorter than the viewer reads",
                      {{"book.ini",
                        "[cSettings]\r\nhome=index.htm\r\n"
                        "DATA=11111111110000010000000000002011\r\n[PFiles]\r\n"
                        "UseTOC=1\r\n"}},
                      {},
                      "book.ini:3: warning: DATA has 32 positions; the viewer reads 34, and takes "
                      "positions 33 to 34 as unset"},
        FolderWarning{"a DATA longer than the viewer reads",
                      {{"book.ini",
                        "[cSettings]\r\nhome=index.htm\r\n"
                        "DATA=111111111100000100000000000020111000\r\n[PFiles]\r\n"
                        "UseTOC=1\r\n"}},
                      {},
                      "book.ini:3: warning: DATA has 36 positions; the viewer reads 34 and ignores "
                      "the rest"},
        FolderWarning{"a digit the viewer gives no meaning at its position",
                      {{"book.ini",
                        "[cSettings]\r\nhome=index.htm\r\n"
                        "DATA=1111111111000001070000000000201110\r\n[PFiles]\r\n"
                        "UseTOC=1\r\n"}},
                      {},
                      "book.ini:3: warning: DATA position 18 (how pages reach the engine): 0 "
                      "served, 1 extracted to a folder; here 7"},
        FolderWarning{"a border the viewer does not know",
                      {{"book.ini",
                        "[cSettings]\r\nhome=index.htm\r\n"
                        "DATA=1111111111000001000000000000901110\r\n[PFiles]\r\n"
                        "UseTOC=1\r\n"}},
                      {},
                      "book.ini:3: warning: DATA position 29 (the window's border): 0 none, 1 "
                      "single, 2 sizeable, 3 tool window, 4 sizeable tool window, 5 sizeable and "
                      "centred; here 9"},
        FolderWarning{"a key given twice in one section",
                      {{"book.ini", kSettings + "[cEve]\r\nwidth=800\r\nheight=600\r\n"
                                                "; wider after all\r\n Width = 900\r\n"}},
                      {},
                      "book.ini:16: warning: 'Width' is given twice in [cEve], on lines 13 and "
                      "16; the viewer takes the last one"},
        FolderWarning{"a misspelt section",
                      {{"book.ini", kSettings + "[cSetings]\r\nhome=index.htm\r\n"}},
                      {},
                      "book.ini:12: warning: the viewer reads no section [cSetings]; did you mean "
                      "[cSettings]?"},
        FolderWarning{"a section far from every known one",
                      {{"book.ini", kSettings + "; the toolbar\r\n[Toolbar]\r\nBL1=Back\r\n"}},
                      {},
                      "book.ini:13: warning: the viewer reads no section [Toolbar]"},
        FolderWarning{"a misspelt key, in any letter case",
                      {{"book.ini", kSettings + "[CEVE]\r\nwidth=800\r\n  HIEGHT = 600\r\n"}},
                      {},
                      "book.ini:14: warning: the viewer reads no key 'HIEGHT' in [cEve]; did you "
                      "mean 'height'?"},
        FolderWarning{"a key far from every known one",
                      {{"book.ini", kSettings + "[cInfo]\r\ntitle=T\r\npublisher=Me\r\n"}},
                      {},
                      "book.ini:14: warning: the viewer reads no key 'publisher' in [cInfo]"}));

// Every digit the viewer gives a meaning, at every position it reads, and any digit at the
// positions it does not read, is taken without a word.
TEST(FolderWarnings, NoneForTheDigitsOfEveryPosition) {
  // One full build for each digit from 0 to 5, each in a folder of its own.
  for (const char digit : {'0', '1', '2', '3', '4', '5'}) {
    testing_support::TempFolder folder;
    testing_support::FolderFiles files = testing_support::SampleFolder();
    // 34 digits, the number the viewer reads, so there is no warning about the length. The sample
    // folder has the logo that position 16 asks for.
    std::string data = "1111111111000001000000000000201110";
    // The listed positions count from 1 as in the messages, while the string's indexes start at 0,
    // so 1 is taken off. The 9 has no meaning at any position that is checked, so a warning would
    // show that one of these is checked after all.
    for (const int position : {12, 13, 14, 15, 21, 22, 23, 24, 25, 26, 28})
      data[position - 1] = '9';
    // Border and placement take every digit up to 5 and 3; the others only 0 and 1, except the
    // logo and the reading order, which take 2 as well.
    data[28] = digit;
    // Index 29 is position 30. min caps the digit at the highest one allowed there, which works on
    // characters because the digits follow each other in order: 4 and 5 both become 3.
    data[29] = std::min(digit, '3');
    // Positions 16 and 20, capped at 2, so the digits 3 to 5 repeat the case of 2.
    data[15] = data[19] = std::min(digit, '2');
    // Position 34, the last one read, capped at 1.
    data[33] = std::min(digit, '1');
    // UseTOC=1 is needed because the sample folder has a toc.txt, which would otherwise cause a
    // warning of its own.
    files["book.ini"] =
        "[cSettings]\r\nDATA=" + data + "\r\nhome=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n";
    testing_support::WriteFiles(folder / "book", files);
    testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
    const auto result = testing_support::RunBuilder(
        {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
    EXPECT_EQ(result.code, kExitDone);
    // The empty string rules out messages of any kind; the DATA value is printed on failure, since
    // it tells which digit was being tried.
    EXPECT_EQ(result.err, "") << data;
  }
}

// Values the viewer takes as they stand give no message.
TEST(FolderWarnings, NoneForValuesTheViewerTakes) {
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  // Adds to the sample's settings instead of replacing them. The values are chosen for their odd
  // forms: spaces around them, hexadecimal with $ and 0x, a negative number, empty values and
  // mixed letter case. The last two lines, a comment and a line without an equals sign, must not
  // be reported as unknown keys.
  files["book.ini"] +=
      "[cTool]\r\nbgColor=$00FF0000\r\ntxColor= clbtntext \r\nBL10=Contents\r\n"
      "buttonwidth=0x40\r\nbuttonheight=-5\r\nlogoURL=\r\n"
      "[cEve]\r\nwidth=\r\nbookmark=1\r\n[search]\r\n5=Close\r\norder= Relevance\r\nmatch=TEXT\r\n"
      "; comments and lines without a key are no keys\r\nnot a key\r\n";
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone);
  // No output at all, so neither the keys nor the values nor the added sections may cause even a
  // warning.
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ebook
