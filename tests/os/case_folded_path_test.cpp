// Links written for a file system that ignores letter case find the extracted files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/case_folded_path.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

class CaseFoldedPath : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("ebook-case-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "PICS" / "Sub");
    for (const char* file : {"2.HTM", "PICS/DOT.PNG", "PICS/Sub/Deep.Css", "A ACTION.HTM"})
      std::ofstream(root_ / file) << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root() const { return root_.string() + "/"; }

  fs::path root_;
};

TEST_F(CaseFoldedPath, EachComponentIsMatchedWithoutRegardToCase) {
  struct Case {
    const char* relative;
    const char* found;  // nullptr: no match
  } cases[] = {
      {"2.htm", "2.HTM"},
      {"2.HTM", "2.HTM"},
      {"pics/dot.png", "PICS/DOT.PNG"},
      {"Pics/sub/DEEP.CSS", "PICS/Sub/Deep.Css"},
      {"a action.htm", "A ACTION.HTM"},
      {"./pics//dot.png", "PICS/DOT.PNG"},
      {"3.htm", nullptr},
      {"pics/none/dot.png", nullptr},
      {"../x", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = FindPathIgnoringCase(root(), c.relative);
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.relative << " gave " << found.value_or("");
    } else {
      ASSERT_TRUE(found) << c.relative;
      EXPECT_EQ(*found, root_.string() + "/" + c.found) << c.relative;
    }
  }
}

TEST_F(CaseFoldedPath, AComponentThatExistsAsWrittenIsTakenAsItIs) {
  std::ofstream(root_ / "2.htm") << "y";  // both spellings exist
  EXPECT_EQ(FindPathIgnoringCase(root(), "2.htm"), root_.string() + "/2.htm");
  EXPECT_EQ(FindPathIgnoringCase(root(), "2.HTM"), root_.string() + "/2.HTM");
}

}  // namespace
}  // namespace ebook
