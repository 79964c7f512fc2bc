// Usage mistakes exit 2 with the usage on stderr; help and version exit 0.
#include "ebook-build/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "builder_test_support.h"
#include "os/os_files.h"
#include "units/archive_writer.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

// Each mistake is checked for three things: the exit code, the usage on stderr and an empty
// stdout.
TEST(CommandLine, UsageMistakesExitTwoWithTheUsage) {
  // The list covers missing and surplus operands, options without a value or given twice, values
  // for options that take none, and options that belong to another command. A double dash before
  // the command is a mistake as well, although it is accepted after the command.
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
      {"-q"},
      {"--viewer=v"},
      {"-x", "list", "book"},
      {"build", "folder", "--output"},
      {"build", "folder", "-o", "a", "--output=b"},
      {"build", "folder", "-o", "book", "--verbose=yes"},
      {"--ver"},
      {"list", "book", "--viewer=v"},
      {"list", "book", "-q", "--portable"},
      {"help", "bake"},
      {"help", "build", "list"},
      {"--", "build", "folder", "-o", "book"},
  };
  for (const auto& args : mistakes) {
    // Serves only to name the failing case in the messages.
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    const auto result = RunBuilder(args);
    EXPECT_EQ(result.code, kExitUsage) << joined;
    // Searched for, not compared from the start, because a line saying what was wrong may come
    // before the usage.
    EXPECT_NE(result.err.find("usage: ebook-build build <folder> -o <book>"), std::string::npos)
        << joined << "\n"
        << result.err;
    EXPECT_EQ(result.out, "") << joined;
  }
}

TEST(CommandLine, SaysWhatWasWrong) {
  // In a cluster such as -qx the unknown letter is named alone, not the whole cluster. In -qoa the
  // rest after o is its value, so the following -ob is a second output. The message uses the
  // spelling of the option that failed: -o a followed by --output=b is reported as --output. An
  // abbreviation is reported by its full name, as --view shows, and needs to fit one option only:
  // --ver fits both --verbose and --version.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"build", "folder"}, "build needs -o <book>"},
      {{"list", "-x"}, "unknown option -x"},
      {{"list", "-qx", "book"}, "unknown option -x"},
      {{"--verbose", "-xq", "list", "book"}, "unknown option -x"},
      {{"build", "folder", "-qo"}, "-o needs a value"},
      {{"build", "folder", "-qoa", "-ob"}, "-o given twice"},
      {{"build", "folder", "--view=v", "--viewer", "w"}, "--viewer given twice"},
      {{"list", "--fast=1", "book"}, "unknown option --fast"},
      {{"build", "folder", "--output"}, "--output needs a value"},
      {{"build", "folder", "-o", "a", "--output=b"}, "--output given twice"},
      {{"build", "folder", "-o", "book", "--verbose=yes"}, "option --verbose takes no value"},
      {{"--ver"}, "option --ver is ambiguous (--verbose, --version)"},
      {{"help", "bake"}, "unknown command bake"},
  };
  for (const auto& [args, text] : cases) {
    const std::string err = RunBuilder(args).err;
    // Only the first stderr line is compared, and exactly; the usage that follows does not matter
    // here.
    EXPECT_EQ(err.substr(0, err.find('\n')), "ebook-build: " + text) << args[0];
  }
}

TEST(CommandLine, HelpForAllCommandsAndForOne) {
  // The first element spells out its type because the loop's list type cannot be deduced from
  // nested braces alone.
  for (const std::vector<std::string>& all :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    const auto result = RunBuilder(all);
    EXPECT_EQ(result.code, kExitDone) << all[0];
    EXPECT_EQ(result.err, "");
    for (const char* word : {"build", "list", "verify", "extract", "--output", "--quiet"})
      EXPECT_NE(result.out.find(word), std::string::npos) << all[0] << ": " << word;
  }
  // Help for one command can be asked for before or after its name, and even after an operand,
  // with the required -o still missing.
  for (const std::vector<std::string>& one : {std::vector<std::string>{"build", "--help"},
                                              {"help", "build"},
                                              {"-h", "build"},
                                              {"build", "folder", "-h"}}) {
    const auto result = RunBuilder(one);
    EXPECT_EQ(result.code, kExitDone) << one[0] << " " << one[1];
    // The first 28 characters reach just into "<folder>", enough to tell that build's usage comes
    // first.
    EXPECT_EQ(result.out.substr(0, 28), "usage: ebook-build build <fo");
    EXPECT_NE(result.out.find("symbolic link is refused"), std::string::npos);
    // The usage line of another command would mean that the general help was printed.
    EXPECT_EQ(result.out.find("ebook-build list"), std::string::npos) << result.out;
  }
  // As before: --help or --version first print what they print, whatever follows.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help", "bake"}, {"--version", "bake"}, {"bake", "-h"}}) {
    // An unknown command does no harm beside the options --help, -h and --version, whereas the
    // command form "help bake" is a usage mistake in the tests above.
    const auto result = RunBuilder(args);
    EXPECT_EQ(result.code, kExitDone) << args[0] << " " << args[1];
    EXPECT_EQ(result.err, "");
  }
  const auto list = RunBuilder({"help", "list"});
  // The 31 characters include the line break, so nothing may follow <book> in list's usage line.
  EXPECT_EQ(list.out.substr(0, 31), "usage: ebook-build list <book>\n");
  EXPECT_EQ(list.out.find("--output"), std::string::npos) << list.out;
}

TEST(CommandLine, TheCommandsThatMakeBookFoldersHaveTheirHelpAndUsage) {
  const auto all = RunBuilder({"help"});
  for (const std::string command : {"unpack", "new", "import"}) {
    const auto one = RunBuilder({"help", command});
    EXPECT_EQ(one.code, kExitDone) << command << one.err;
    // rfind with position 0 matches only at the start of the text. The space after the command
    // keeps a longer word with the same beginning from matching.
    EXPECT_EQ(one.out.rfind("usage: ebook-build " + command + " ", 0), 0u) << one.out;
    // The line break and two spaces pin the match to an entry in the command list, not to a
    // mention in running text.
    EXPECT_NE(all.out.find("\n  " + command + " "), std::string::npos) << command;
  }
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // import accepts -o, so --portable is what gets refused there; new accepts neither, so its -o
  // draws the same message. The operand cases also check the plural: "2 operands" but "1 operand".
  const Case cases[] = {
      {{"import", "book.epub"}, "import needs -o <folder>"},
      {{"import", "book.epub", "-o", "x", "--portable"}, "belong to build"},
      {{"unpack", "book"}, "unpack takes 2 operands"},
      {{"new", "a", "b"}, "new takes 1 operand"},
      {{"new", "a", "-o", "b"}, "belong to build"},
  };
  for (const Case& each : cases) {
    const auto result = RunBuilder(each.args);
    EXPECT_EQ(result.code, kExitUsage) << each.said;
    EXPECT_NE(result.err.find(each.said), std::string::npos) << result.err;
  }
}

TEST(CommandLine, Version) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"-V"}, {"list", "-V"}}) {
    // The number itself is not compared, so a new version leaves this test alone. Like help, the
    // version may be asked for after a command that lacks its operand.
    const auto version = RunBuilder(args);
    EXPECT_EQ(version.code, kExitDone);
    EXPECT_EQ(version.out.substr(0, 12), "ebook-build ");
    EXPECT_EQ(version.out.back(), '\n');
  }
}

class CommandLineForms : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFiles(folder_ / "book", testing_support::SampleFolder());
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
    testing_support::WriteFiles(folder_ / "warned", testing_support::SampleFolder());
    // The one difference from the clean folder: a link to a page that does not exist. It stands on
    // the first line, which is why the tests look for "extra.htm:1: warning:".
    testing_support::WriteFile(folder_ / "warned/extra.htm", "<a href='missing.htm'>gone</a>");
  }
  TempFolder folder_;
};

TEST_F(CommandLineForms, EveryWayOfGivingTheOptionsBuildsTheSameBook) {
  const std::string book = folder_ / "book";
  const std::string viewer = folder_ / "viewer";
  const std::string out = folder_ / "out.book";
  // The forms vary joined and separate values, short and long names, abbreviations such as --out
  // and --view, and options before the command, between command and operand, and after both.
  const std::vector<std::vector<std::string>> forms = {
      {"build", book, "-o", out, "--viewer", viewer},
      {"build", book, "-o" + out, "--viewer=" + viewer},
      {"build", book, "--output", out, "--viewer", viewer},
      {"build", book, "--output=" + out, "--viewer=" + viewer},
      {"build", "--out=" + out, "--view=" + viewer, book},
      {"-o", out, "build", book, "--viewer", viewer},
      {"--viewer", viewer, "-o", out, "--verbose", "build", book},
      {"build", "--viewer", viewer, "-o", out, "--", book},
  };
  Bytes first;
  for (const auto& args : forms) {
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    // Without this, a book left by the previous form could pass for the result of one that wrote
    // nothing.
    std::remove(out.c_str());
    const auto result = RunBuilder(args);
    EXPECT_EQ(result.code, kExitDone) << joined << "\n" << result.err;
    EXPECT_EQ(result.out, out + ": built, 0 errors, 0 warnings\n") << joined;
    // Fatal, because ReadFile throws when the file is missing.
    ASSERT_TRUE(PathExists(out)) << joined;
    // The first form sets the reference and the others must match it byte for byte. Anything in a
    // book that changes from run to run, such as a time stamp, would therefore fail here.
    if (first.empty()) first = testing_support::ReadFile(out);
    EXPECT_EQ(testing_support::ReadFile(out), first) << joined;
  }
  // Options after the operands are options, whatever POSIXLY_CORRECT asks for.
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // The variable is set for this one run and removed before the check, because later tests in the
  // process share the environment.
  const auto strict = RunBuilder({"build", book, "-o", out, "--viewer", viewer});
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(strict.code, kExitDone) << strict.err;
}

TEST_F(CommandLineForms, QuietShowsOnlyErrors) {
  const std::string out = folder_ / "warned.book";
  for (const char* quiet : {"-q", "--quiet"}) {
    const auto result =
        RunBuilder({"build", folder_ / "warned", "-o", out, "--viewer", folder_ / "viewer", quiet});
    EXPECT_EQ(result.code, kExitDone) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // Silence alone could also mean that nothing was done, so the book has to exist.
    EXPECT_TRUE(PathExists(out));
  }
  // The same build without the option does print the warning, which shows that there was something
  // to suppress above.
  const auto loud =
      RunBuilder({"build", folder_ / "warned", "-o", out, "--viewer", folder_ / "viewer"});
  EXPECT_NE(loud.err.find("extra.htm:1: warning:"), std::string::npos) << loud.err;
  // A missing viewer gives an error, which must get through while the warning stays hidden.
  const auto failed =
      RunBuilder({"-q", "build", folder_ / "warned", "-o", out, "--viewer", folder_ / "nothing"});
  EXPECT_EQ(failed.code, kExitBookErrors);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("nothing: error: cannot read the viewer"), std::string::npos);
  EXPECT_EQ(failed.err.find("warning:"), std::string::npos) << failed.err;
  // The book verified here comes from the earlier builds. The failed run named the same output
  // path, so this also checks that it left the existing book usable.
  const auto verified = RunBuilder({"verify", "-q", out});
  EXPECT_EQ(verified.code, kExitDone);
  EXPECT_EQ(verified.out + verified.err, "");
}

TEST_F(CommandLineForms, WarningsAsErrorsFailsAndWritesNothing) {
  const std::string out = folder_ / "warned.book";
  const auto failed = RunBuilder({"build", folder_ / "warned", "-o", out, "--viewer",
                                  folder_ / "viewer", "--warnings-as-errors"});
  EXPECT_EQ(failed.code, kExitBookErrors);
  EXPECT_NE(failed.err.find("extra.htm:1: warning:"), std::string::npos) << failed.err;
  // The option does not turn the warning into an error in the counts: the line still says 0 errors
  // and 1 warning, and names the option as the reason why nothing was written.
  EXPECT_EQ(failed.out, out + ": nothing written, 0 errors, 1 warning (--warnings-as-errors)\n");
  EXPECT_FALSE(PathExists(out));
  // The same option and output path with the clean folder must succeed, so the refusal above came
  // from the warning.
  const auto clean = RunBuilder({"build", folder_ / "book", "-o", out, "--viewer",
                                 folder_ / "viewer", "--warnings-as-errors"});
  EXPECT_EQ(clean.code, kExitDone) << clean.err;
  EXPECT_EQ(RunBuilder({"verify", out, "--warnings-as-errors"}).code, kExitDone);
  // A second record of a name: a warning of verify.
  Bytes twice(testing_support::kFakeViewer);
  // The book is put together by hand, with records appended to the viewer's bytes, to get the name
  // A.HTM into it twice.
  AppendRecord(twice, "XSE1.KUVE", "[cSettings]");
  AppendRecord(twice, "A.HTM", "first");
  AppendRecord(twice, "A.HTM", "second");
  testing_support::WriteFile(folder_ / "twice.book", twice);
  // One file, checked twice: it passes without the option and fails with it, so the repeated name
  // counts as a warning and not as an error.
  EXPECT_EQ(RunBuilder({"verify", folder_ / "twice.book"}).code, kExitDone);
  EXPECT_EQ(RunBuilder({"verify", folder_ / "twice.book", "--warnings-as-errors"}).code,
            kExitBookErrors);
}

TEST(CommandLine, OperandsMayFollowADoubleDash) {
  TempFolder folder;
  const auto result = RunBuilder({"list", "--", folder / "-odd name"});
  // The file was never created. Getting the exit code for book errors, not the one for usage,
  // shows that the arguments were accepted and that list went on to open the path.
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("-odd name: error: Cannot open file"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ebook
