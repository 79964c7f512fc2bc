// The running program and the book file: one and the same file until a launcher hands a book
// over, then two.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/os_files.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// Links are compared as text and paths after resolving, so both the source of the book file and
// where it leads are checked.
TEST(ProgramAndBookFile, AHandedOverBookMovesTheBookFileOnlyNotTheProgram) {
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(ProgramPath(), program);
  EXPECT_EQ(ProgramFolder(), fs::path(program).parent_path().string());
  EXPECT_EQ(BookFileLink(), kProgramLink);
  EXPECT_EQ(BookFilePath(), program);
  EXPECT_EQ(BookFileFolder(), ProgramFolder());

  // mkdtemp overwrites the six X characters in place, so it gets the string's own buffer and
  // `folder` then holds the created name.
  std::string folder = SystemTempPath() + "/book-file-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  // A link under /proc/self/fd resolves to a path free of symlinks. Without this step a temp
  // folder reached through one would not equal BookFilePath().
  folder = fs::canonical(folder).string();
  const std::string book = folder + "/handed.book";
  ASSERT_TRUE(WriteWholeFile(book, "book"));
  const int fd = ::open(book.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SetBookFileDescriptor(fd);
  EXPECT_EQ(BookFileLink(), "/proc/self/fd/" + std::to_string(fd));
  EXPECT_EQ(BookFilePath(), book);
  EXPECT_EQ(BookFileFolder(), folder);
  EXPECT_EQ(ProgramPath(), program);
  EXPECT_EQ(ProgramFolder(), fs::path(program).parent_path().string());

  // -1 makes the program the book file again. The setting outlives this test, so it is undone
  // before the descriptor is closed.
  SetBookFileDescriptor(-1);
  ::close(fd);
  EXPECT_EQ(BookFilePath(), program);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ebook
