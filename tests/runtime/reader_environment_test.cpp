// The reader's own variables come back for the programs the viewer starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/reader_environment.h"

namespace ebook {
namespace {

std::string Value(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(unset)" : value;
}

TEST(ReaderEnvironment, EachReplacedVariableGetsTheReadersValueBack) {
  ::setenv("LD_LIBRARY_PATH", "/reader/lib", 1);
  ::unsetenv("QT_PLUGIN_PATH");
  ::setenv("QT_QPA_PLATFORM", "", 1);
  ReplaceForViewer("LD_LIBRARY_PATH", "/runtime/lib");
  ReplaceForViewer("QT_PLUGIN_PATH", "/runtime/plugins");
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
  EXPECT_EQ(Value("EBOOK_READER_LD_LIBRARY_PATH"), "(unset)");
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace ebook
