// Sections added to a real program: found again, inside its image, and the program still runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack_error.h"
#include "runtime_test_pack.h"
#include "units/elf_extent.h"

namespace ebook {
namespace {

std::string Launcher() {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, bytes));
  return bytes;
}

TEST(ElfSection, AddedSectionIsFoundAndEndsTheImage) {
  const std::string program = Launcher();
  ASSERT_FALSE(FindElfSection(program, ".ebook-test"));
  const std::string content = testing_support::NoiseBytes(100001, 5);
  const std::string with = AppendElfSection(program, ".ebook-test", content);
  const auto found = FindElfSection(with, ".ebook-test");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, content);
  // What a book appends after the program is not taken for part of it, and the program's own
  // sections are still there.
  EXPECT_EQ(ElfImageEnd(with), with.size());
  EXPECT_TRUE(FindElfSection(with, ".text"));
  EXPECT_FALSE(FindElfSection(with + "#1!#A\xb6", ".ebook-tes"));

  // Added twice, the first is found.
  const std::string twice = AppendElfSection(with, ".ebook-test", "second");
  EXPECT_EQ(*FindElfSection(twice, ".ebook-test"), content);
}

TEST(ElfSection, TheProgramStillRuns) {
  testing_support::ScratchFolder folder;
  const std::string path = folder.path() + "/launcher";
  ASSERT_TRUE(WriteWholeFile(path, AppendElfSection(Launcher(), ".ebook-unused", "x"), 0755));
  // Without a runtime section it says so and ends with 1: it ran.
  const std::string command = "'" + path + "' 2>&1";
  FILE* output = ::popen(command.c_str(), "r");
  ASSERT_NE(output, nullptr);
  std::string text;
  char buffer[256];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, output)) text.append(buffer, n);
  const int status = ::pclose(output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
  EXPECT_NE(text.find("carries no runtime"), std::string::npos) << text;
}

TEST(ElfSection, DamagedHeadersFindNothingAndTakeNoSection) {
  const std::string program = AppendElfSection(Launcher(), ".ebook-test", "content");
  std::string wrong_entry_size = program;
  wrong_entry_size[58] = 32;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"not ELF", "plain text, long enough to hold an ELF header and a few bytes more......."},
      {"cut before its section headers", program.substr(0, program.size() - 100)},
      {"cut in its header", program.substr(0, 40)},
      {"another entry size", wrong_entry_size},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(FindElfSection(c.file, ".ebook-test")) << c.what;
    EXPECT_THROW(AppendElfSection(c.file, ".x", "y"), RuntimePackError) << c.what;
  }
}

}  // namespace
}  // namespace ebook
