// The per-user store of the bookmark: one file per book under XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/user_store.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

class UserStore : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("ebook-store-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(UserStore, WrittenValueIsReadBackFromItsOwnFile) {
  EXPECT_FALSE(ReadUserString("VORPEX eDevo/Guide{1}", "bookmark"));
  ASSERT_TRUE(WriteUserString("VORPEX eDevo/Guide{1}", "bookmark", "http://ebook/2.htm"));
  EXPECT_EQ(ReadUserString("VORPEX eDevo/Guide{1}", "bookmark"), QString("http://ebook/2.htm"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "VORPEX eDevo" / "Guide{1}.conf"));
  EXPECT_EQ(UserStorePath("VORPEX eDevo/Guide{1}"),
            QString::fromStdString((root_ / "VORPEX eDevo" / "Guide{1}.conf").string()));
  // Another book keeps its own bookmark.
  EXPECT_FALSE(ReadUserString("VORPEX eDevo/Guide{2}", "bookmark"));
  ASSERT_TRUE(WriteUserString("VORPEX eDevo/Guide{1}", "bookmark", "http://ebook/3.htm"));
  EXPECT_EQ(ReadUserString("VORPEX eDevo/Guide{1}", "bookmark"), QString("http://ebook/3.htm"));
}

// The reading state is written beside the bookmark in one go; what the key held stays.
TEST_F(UserStore, SeveralValuesAreWrittenTogetherBesideTheOthers) {
  ASSERT_TRUE(WriteUserString("VORPEX eDevo/Guide", "bookmark", "http://ebook/2.htm"));
  ASSERT_TRUE(
      WriteUserStrings("VORPEX eDevo/Guide", {{"window", "10 20 300 200 normal"}, {"scroll", ""}}));
  EXPECT_EQ(ReadUserString("VORPEX eDevo/Guide", "bookmark"), QString("http://ebook/2.htm"));
  EXPECT_EQ(ReadUserString("VORPEX eDevo/Guide", "window"), QString("10 20 300 200 normal"));
  EXPECT_EQ(ReadUserString("VORPEX eDevo/Guide", "scroll"), QString(""));
}

TEST_F(UserStore, AStoreThatCannotBeWrittenOrReadSaysSo) {
  // A file where the top key's folder should be: nothing can be written below it.
  std::ofstream(root_ / "VORPEX eDevo") << "in the way";
  EXPECT_FALSE(WriteUserString("VORPEX eDevo/Guide", "bookmark", "http://ebook/2.htm"));
  EXPECT_FALSE(ReadUserString("VORPEX eDevo/Guide", "bookmark"));

  // A folder where the store's file should be cannot be read.
  fs::create_directories(root_ / "Other" / "Book.conf");
  EXPECT_FALSE(ReadUserString("Other/Book", "bookmark"));
}

}  // namespace
}  // namespace ebook
