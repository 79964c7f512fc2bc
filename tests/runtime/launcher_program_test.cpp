// The launcher is a static program: it needs no loader and no shared library, so it runs, and
// says what is wrong, on any Linux of its machine, whatever its C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "os/os_files.h"

namespace ebook {
namespace {

uint64_t Field(const std::string& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

TEST(LauncherProgram, HasNoInterpreterAndNeedsNoLibrary) {
#ifndef EBOOK_LAUNCHER_STATIC
  GTEST_SKIP() << "the sanitizers' launcher links their shared run-time libraries";
#endif
  std::string elf;
  ASSERT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, elf));
  ASSERT_GE(elf.size(), 64u);
  ASSERT_EQ(elf.substr(0, 4),
            "\x7f"
            "ELF");
  ASSERT_EQ(elf[4], 2);  // 64-bit, little-endian
  const uint64_t table = Field(elf, 32, 8);
  const uint64_t entry_size = Field(elf, 54, 2);
  const uint64_t count = Field(elf, 56, 2);
  ASSERT_GT(count, 0u);
  constexpr uint32_t kInterpreter = 3;  // PT_INTERP
  constexpr uint32_t kDynamic = 2;      // PT_DYNAMIC
  constexpr uint64_t kNeeded = 1;       // DT_NEEDED
  for (uint64_t i = 0; i < count; ++i) {
    const size_t header = static_cast<size_t>(table + i * entry_size);
    const uint64_t type = Field(elf, header, 4);
    EXPECT_NE(type, kInterpreter) << "program header " << i << " names a loader";
    if (type != kDynamic) continue;
    // A static PIE has a dynamic section for its own relocations, but needs nothing.
    const uint64_t offset = Field(elf, header + 8, 8);
    const uint64_t size = Field(elf, header + 32, 8);
    for (uint64_t at = offset; at + 16 <= offset + size; at += 16) {
      const uint64_t tag = Field(elf, static_cast<size_t>(at), 8);
      if (tag == 0) break;
      EXPECT_NE(tag, kNeeded) << "the launcher needs a shared library";
    }
  }
}

}  // namespace
}  // namespace ebook
