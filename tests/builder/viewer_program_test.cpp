// A book is built only on a viewer program: --viewer given any other file is refused, and
// nothing is written.
#include "ebook-build/viewer_program.h"

#include <gtest/gtest.h>

#include <string>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"

namespace ebook {
namespace {

using testing_support::MakeElf;

struct Program {
  const char* what;
  Bytes file;
  std::string problem;  // part of the message; empty: taken as a viewer
};

void PrintTo(const Program& c, std::ostream* os) {
  *os << c.what;
}

class ViewerPrograms : public testing::TestWithParam<Program> {};

TEST_P(ViewerPrograms, AreTakenOrRefusedBeforeAnythingIsWritten) {
  const Program& c = GetParam();
  testing_support::TempFolder folder;
  testing_support::WriteFiles(folder / "book", testing_support::SampleFolder());
  testing_support::WriteFile(folder / "viewer", c.file);
  const auto result = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  if (c.problem.empty()) {
    EXPECT_EQ(result.code, kExitDone) << result.err;
    EXPECT_TRUE(PathExists(folder / "b"));
    return;
  }
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(folder / "viewer: error: not a viewer program: " + c.problem),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(PathExists(folder / "b"));
}

const std::string kMarker = ViewerMarker();

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPrograms,
    testing::Values(
        Program{"the stand-in viewer", testing_support::kFakeViewer, ""},
        Program{"a position-independent viewer", MakeElf(3, "viewer " + kMarker), ""},
        Program{"a text file", "#!/bin/sh\n# " + kMarker + "\nexec ebook \"$@\"\n",
                "not an ELF executable"},
        Program{"an empty file", "", "not an ELF executable"},
        Program{"an ELF header cut short", Bytes("\177ELF\2\1", 6), "not an ELF executable"},
        Program{"an object file of the viewer", MakeElf(1, "main.o " + kMarker),
                "an ELF file, but not an executable"},
        Program{"a core dump", MakeElf(4, kMarker), "an ELF file, but not an executable"},
        Program{"another program", MakeElf(2, "some other program"),
                "an executable, but not the ebook viewer"},
        // The marker must lie in the program's image, not in whatever was appended to it.
        Program{"a program with the marker appended", MakeElf(2, "other") + kMarker,
                "an executable, but not the ebook viewer"}));

// The real viewer is taken by the sample book's build, and the builder itself is refused (both
// in CMakeLists.txt, since they need the programs).

}  // namespace
}  // namespace ebook
