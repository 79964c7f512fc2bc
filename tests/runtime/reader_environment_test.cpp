// The reader's own variables come back for the programs the viewer starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/reader_environment.h"

namespace ebook {
namespace {

// Gives an absent variable the text "(unset)", because a null pointer cannot become a std::string
// and because absent must compare differently from set but empty.
std::string Value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(unset)" : value;
}

// The three variables start in the three states a restore must tell apart: with a value, absent,
// and set but empty.
TEST(ReaderEnvironment, EachReplacedVariableGetsTheReadersValueBack) {
  ::setenv("LD_LIBRARY_PATH", "/reader/lib", 1);
  ::unsetenv("QT_PLUGIN_PATH");
  ::setenv("QT_QPA_PLATFORM", "", 1);
  ReplaceForViewer("LD_LIBRARY_PATH", "/runtime/lib");
  ReplaceForViewer("QT_PLUGIN_PATH", "/runtime/plugins");
  // A null value takes the variable out of the environment, which is not the same as setting it to
  // "".
  ReplaceForViewer("QT_QPA_PLATFORM", nullptr);
  ReplaceForViewer("HOME", "/elsewhere");  // not one the launcher replaces: left alone
  EXPECT_EQ(Value("LD_LIBRARY_PATH"), "/runtime/lib");
  EXPECT_EQ(Value("QT_PLUGIN_PATH"), "/runtime/plugins");
  EXPECT_EQ(Value("QT_QPA_PLATFORM"), "(unset)");
  EXPECT_NE(Value("HOME"), "/elsewhere");

  RestoreReaderEnvironment();
  EXPECT_EQ(Value("LD_LIBRARY_PATH"), "/reader/lib");
  EXPECT_EQ(Value("QT_PLUGIN_PATH"), "(unset)");
  EXPECT_EQ(Value("QT_QPA_PLATFORM"), "");  // set but empty, as the reader had it
  // Restoring also removes the record kept under the EBOOK_READER_ prefix, so started programs do
  // not inherit it.
  EXPECT_EQ(Value("EBOOK_READER_LD_LIBRARY_PATH"), "(unset)");
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("QT_QPA_PLATFORM");
}

// The launcher's boxes get the environment the launcher was started with, records applied.
TEST(ReaderEnvironment, ACopyGetsTheReadersValuesAndLosesTheRecords) {
  // In a record, one "=" with nothing after it means the reader had no such variable, and a second
  // "=" means the value follows, even an empty one. So "EBOOK_READER_QT_QPA_PLATFORM==" comes back
  // as "QT_QPA_PLATFORM=". Entries that were not replaced come first in the result and restored
  // ones after them, as with A=1 here.
  const struct {
    const char* what;
    std::vector<const char*> current;
    std::vector<std::string> reader;
  } cases[] = {
      {"nothing replaced",
       {"HOME=/home/r", "LD_LIBRARY_PATH=/reader/lib"},
       {"HOME=/home/r", "LD_LIBRARY_PATH=/reader/lib"}},
      {"a value the reader had",
       {"LD_LIBRARY_PATH=/cache/runtime/lib", "EBOOK_READER_LD_LIBRARY_PATH==/reader/lib", "A=1"},
       {"A=1", "LD_LIBRARY_PATH=/reader/lib"}},
      {"none the reader had",
       {"LD_LIBRARY_PATH=/cache/runtime/lib",
        "EBOOK_READER_LD_LIBRARY_PATH=", "QT_QPA_PLATFORM=xcb", "EBOOK_READER_QT_QPA_PLATFORM=="},
       {"QT_QPA_PLATFORM="}},
      {"a record of a name never replaced is dropped",
       {"EBOOK_READER_HOME==/x", "HOME=/h"},
       {"HOME=/h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const char*> entries = c.current;
    // The list handed over ends with a null pointer, as environ does, since no count is passed.
    entries.push_back(nullptr);
    EXPECT_EQ(ReaderEnvironment(entries.data()), c.reader);
  }
}

}  // namespace
}  // namespace ebook
