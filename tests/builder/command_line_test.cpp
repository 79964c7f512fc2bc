// Usage mistakes exit 2 with the usage on stderr; help and version exit 0.
#include "ebook-build/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;

TEST(CommandLine, UsageMistakesExitTwoWithTheUsage) {
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"bake", "folder"},
      {"build", "folder"},
      {"build", "-o", "book"},
      {"build", "folder", "-o"},
      {"build", "folder", "-o", "a", "-o", "b"},
      {"build", "folder", "other", "-o", "book"},
      {"build", "folder", "-o", "book", "--fast"},
      {"list"},
      {"list", "a", "b"},
      {"verify", "book", "-o", "x"},
      {"extract", "book"},
      {"extract", "book", "folder", "more"},
  };
  for (const auto& args : mistakes) {
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    const auto result = RunBuilder(args);
    EXPECT_EQ(result.code, kExitUsage) << joined;
    EXPECT_NE(result.err.find("usage: ebook-build build <folder> -o <book>"), std::string::npos)
        << joined << "\n"
        << result.err;
    EXPECT_EQ(result.out, "") << joined;
  }
}

TEST(CommandLine, SaysWhatWasWrong) {
  EXPECT_EQ(RunBuilder({"build", "folder"}).err.substr(0, 40),
            "ebook-build: build needs -o <book>\nusage");
  EXPECT_EQ(RunBuilder({"list", "-x"}).err.substr(0, 27), "ebook-build: unknown option");
}

TEST(CommandLine, HelpAndVersion) {
  for (const char* flag : {"--help", "-h"}) {
    const auto result = RunBuilder({flag});
    EXPECT_EQ(result.code, kExitDone);
    EXPECT_NE(result.out.find("extract"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
  const auto version = RunBuilder({"--version"});
  EXPECT_EQ(version.code, kExitDone);
  EXPECT_EQ(version.out.substr(0, 12), "ebook-build ");
}

TEST(CommandLine, OperandsMayFollowADoubleDash) {
  testing_support::TempFolder folder;
  const auto result = RunBuilder({"list", "--", folder / "-odd name"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("-odd name: error: Cannot open file"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ebook
