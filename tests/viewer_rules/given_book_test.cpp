// What a file given to the installed viewer is: a book, lean or portable, whole or cut short, or
// something that carries no book. The programs are the launcher, a real ELF program, with or
// without a runtime section, and the archives are written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "os/os_files.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "units/archive_writer.h"
#include "viewer/rules/given_book.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// "" for a book taken, else the kind of refusal and what the reader is told.
std::string Verdict(const std::string& file) {
  try {
    CheckBookFile(file, "my.book");
    return "";
  } catch (const DamagedBookError& damage) {
    return "damaged: " + DamagedBookText("my.book", damage);
  } catch (const NotABookError& no_book) {
    return std::string("no book: ") + no_book.what();
  }
}

class GivenBook : public testing::Test {
 protected:
  GivenBook() {
    EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, program_));
    portable_program_ = AppendElfSection(program_, kRuntimeSectionName, "not read by the viewer");
    AppendRecord(archive_, "XSE1.KUVE", "[cSettings]\r\nhome=index.htm\r\n");
    // A page that deflate cannot shrink, so that a cut 500 bytes before the end lies inside it.
    std::string page;
    uint32_t state = 1;
    for (int i = 0; i < 4000; ++i)
      page += static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    AppendRecord(archive_, "INDEX.HTM", page);
  }

  std::string program_;
  std::string portable_program_;
  Bytes archive_;
};

TEST_F(GivenBook, TellsBooksFromFilesThatCarryNoneAndFromBooksCutShort) {
  const std::string lean = program_ + archive_;
  const std::string portable = portable_program_ + archive_;
  const struct {
    const char* what;
    std::string file;
    std::string verdict_begins;
  } cases[] = {
      {"a lean book", lean, ""},
      {"a portable book", portable, ""},
      {"a bare archive", archive_, ""},
      {"an empty file", "", "no book: my.book is not a book: the file is empty."},
      {"a text", "Dear reader,\n", "no book: my.book is not a book: it holds no pages of a book."},
      {"a program alone", program_,
       "no book: my.book is not a book: it is a program that carries no book."},
      {"a program and something else after it", program_ + "trailing bytes",
       "no book: my.book is not a book: it is a program that carries no book."},
      {"a portable book with no pages after its viewer", portable_program_ + "junk",
       "damaged: my.book is damaged or incomplete (its pages do not begin where its program "
       "ends"},
      {"a lean book cut inside its pages", lean.substr(0, lean.size() - 500),
       "damaged: my.book is damaged or incomplete (it ends after "},
      {"a portable book cut inside its pages", portable.substr(0, portable.size() - 500),
       "damaged: my.book is damaged or incomplete (it ends after "},
      {"a bare archive cut inside its pages", archive_.substr(0, archive_.size() - 500),
       "damaged: my.book is damaged or incomplete (it ends after "},
      {"a book cut inside its program", lean.substr(0, program_.size() / 2),
       "damaged: my.book is damaged or incomplete (it ends after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string verdict = Verdict(c.file);
    if (c.verdict_begins.empty()) {
      EXPECT_EQ(verdict, "");
    } else {
      EXPECT_EQ(verdict.rfind(c.verdict_begins, 0), 0u) << verdict;
    }
  }
  // Where the damage lies is told apart: inside the pages, or inside the viewer before them.
  EXPECT_NE(Verdict(lean.substr(0, lean.size() - 500)).find("inside its pages)"),
            std::string::npos);
  EXPECT_NE(Verdict(lean.substr(0, program_.size() / 2)).find("inside the viewer it carries"),
            std::string::npos);
}

TEST_F(GivenBook, CarriesBookOnlyWithSomethingAfterTheProgram) {
  EXPECT_FALSE(CarriesBook(program_));
  EXPECT_TRUE(CarriesBook(program_ + archive_));
  EXPECT_FALSE(CarriesBook(portable_program_));
  EXPECT_TRUE(CarriesBook(portable_program_ + archive_));
  // A book cut before its pages carries none, but it is no whole program either: the start that
  // finds no book of its own tells it apart from a viewer without one.
  const std::string cut = program_.substr(0, program_.size() - 10);
  EXPECT_FALSE(CarriesBook(cut));
  EXPECT_NO_THROW(CheckProgramWhole(program_));
  EXPECT_THROW(CheckProgramWhole(cut), DamagedBookError);
}

TEST_F(GivenBook, OpensABookFileAndNamesWhatIsMissingOrNotAFile) {
  const fs::path folder = fs::temp_directory_path() / ("given-book-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string book = (folder / "a.book").string();
  ASSERT_TRUE(WriteWholeFile(book, program_ + archive_, 0644));
  const int fd = OpenGivenBook(book);
  ASSERT_GE(fd, 0);
  std::string read;
  EXPECT_TRUE(ReadWholeFile("/proc/self/fd/" + std::to_string(fd), read));
  EXPECT_EQ(read, program_ + archive_);
  ::close(fd);

  const struct {
    std::string path;
    std::string told;
  } refused[] = {
      {(folder / "gone.book").string(), (folder / "gone.book").string() + " does not exist."},
      {folder.string(), folder.string() + " is a folder, not a book. Open the book file itself."},
      {"/dev/null",
       "/dev/null is not a book: it is not a regular file. Open a book file, one made "
       "by ebook-build."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    try {
      ::close(OpenGivenBook(c.path));
      ADD_FAILURE() << "opened";
    } catch (const NotABookError& error) {
      EXPECT_EQ(error.what(), c.told);
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ebook
