// The book file reaches the viewer only as the launcher hands it over, and only a runtime's own
// viewer takes it, for a book of that runtime.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/os_files.h"
#include "runtime/book_handover.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime/sha256.h"
#include "runtime_test_pack.h"

namespace ebook {
namespace {

// Lays out on disk what a handover needs: a runtime folder named after the SHA-256 of the manifest
// inside it, a book that carries this runtime, and another book whose runtime differs.
class BookHandover : public ::testing::Test {
 protected:
  BookHandover() {
    std::string launcher;
    EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, launcher));
    const std::string section = testing_support::MakePackSection({{"ebook", "viewer", true}});
    manifest_ = std::string(ReadRuntimePack(section).manifest_text);
    runtime_ = scratch_.path() + "/runtime-" + Sha256Hex(manifest_);
    std::filesystem::create_directory(runtime_);
    WriteWholeFile(runtime_ + "/" + kRuntimeManifestFile, manifest_);
    book_ = scratch_.path() + "/book";
    WriteWholeFile(book_, AppendElfSection(launcher, kRuntimeSectionName, section) + "#1!#archive");
    other_book_ = scratch_.path() + "/other-book";
    WriteWholeFile(other_book_,
                   AppendElfSection(launcher, kRuntimeSectionName,
                                    testing_support::MakePackSection({{"ebook", "other", true}})));
  }
  // The environment belongs to the process and not to the fixture, so a variable left by a failed
  // test would reach the next one.
  ~BookHandover() override { ::unsetenv("EBOOK_BOOK_FD"); }

  // Opened without close-on-exec, so the flag that the first test finds set must come from the
  // handover.
  int Open(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }

  testing_support::ScratchFolder scratch_;
  std::string manifest_, runtime_, book_, other_book_;
};

TEST_F(BookHandover, TheRuntimesViewerTakesItsBookAndKeepsItFromChildren) {
  const int fd = Open(book_);
  HandBookToViewer(fd);
  const auto taken = TakeBookFromLauncher(runtime_);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, fd);
  // Taking the book also removes the variable; a child would otherwise inherit the number of a
  // descriptor that is closed in it.
  EXPECT_EQ(std::getenv("EBOOK_BOOK_FD"), nullptr);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
}

TEST_F(BookHandover, NoOtherViewerTakesAStrayVariable) {
  const int fd = Open(book_);
  for (const std::string& folder : {scratch_.path(), std::string("/usr/bin")}) {
    // A refusal clears the variable too, so the book has to be handed over again for each folder.
    HandBookToViewer(fd);
    EXPECT_FALSE(TakeBookFromLauncher(folder)) << folder;
    EXPECT_EQ(std::getenv("EBOOK_BOOK_FD"), nullptr);
  }
  // A folder named like a runtime whose list of files has another hash is none.
  const std::string fake = scratch_.path() + "/runtime-" + std::string(64, '0');
  std::filesystem::create_directory(fake);
  WriteWholeFile(fake + "/" + kRuntimeManifestFile, manifest_);
  HandBookToViewer(fd);
  EXPECT_FALSE(TakeBookFromLauncher(fake));
  // Even the right folder gets nothing, and no exception: the refused attempt just above used up
  // the variable.
  EXPECT_EQ(TakeBookFromLauncher(runtime_), std::nullopt);  // nothing handed over now
  ::close(fd);
}

TEST_F(BookHandover, TheRuntimesViewerRefusesAnyFileButABookOfItsRuntime) {
  const int other = Open(other_book_);
  const int plain = Open(runtime_ + "/" + kRuntimeManifestFile);
  const int folder = ::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY);
  // In the runtime's own folder a bad value throws and is not passed over. The values are a book
  // of another runtime, a file that is no program, a folder, a number with no open file expected
  // behind it, a number with a trailing letter, and a negative one.
  for (const std::string& value :
       {std::to_string(other), std::to_string(plain), std::to_string(folder), std::string("999"),
        std::string("3x"), std::string("-1")}) {
    ::setenv("EBOOK_BOOK_FD", value.c_str(), 1);
    EXPECT_THROW(TakeBookFromLauncher(runtime_), RuntimePackError) << value;
  }
  ::close(other);
  ::close(plain);
  ::close(folder);
}

}  // namespace
}  // namespace ebook
