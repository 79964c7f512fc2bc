// Settings and splash files that the viewer would take differently than the author meant are
// warned about; the book is built all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "platform/os_files.h"

namespace ebook {
namespace {

struct FolderWarning {
  const char* what;
  testing_support::FolderFiles changes;
  std::vector<std::string> removed;
  std::string message;  // after the book folder's path
};

void PrintTo(const FolderWarning& c, std::ostream* os) {
  *os << c.what;
}

class FolderWarnings : public testing::TestWithParam<FolderWarning> {};

TEST_P(FolderWarnings, AreReportedAndTheBookIsBuilt) {
  const FolderWarning& c = GetParam();
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  for (const auto& [name, content] : c.changes) files[name] = content;
  for (const std::string& name : c.removed) files.erase(name);
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(result.err, folder / "book/" + c.message + "\n");
  EXPECT_TRUE(PathExists(folder / "b"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderWarnings,
    testing::Values(
        FolderWarning{"a byte-order mark",
                      {{"book.ini", "\xEF\xBB\xBF[cSettings]\r\nhome=index.htm\r\n"}},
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
                      "shows nothing"}));

}  // namespace
}  // namespace ebook
