// A portable book that is not whole (cut short by a download, changed on the way) is named as
// damaged, in one text, before anything is unpacked; the author still gets the detail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/os_files.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_cache.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime_test_pack.h"
#include "thrown_message.h"
#include "units/archive_writer.h"

namespace ebook {
namespace {

using testing_support::ThrownMessage;

// Keeps the parts of a whole book apart, so that a test can cut or change bytes at a known place:
// the launcher, the pack section, the program made of both, and the archive that follows it.
class DamagedBook : public ::testing::Test {
 protected:
  DamagedBook() {
    EXPECT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, launcher_));
    section_ = testing_support::MakePackSection(testing_support::SampleFiles());
    program_ = AppendElfSection(launcher_, kRuntimeSectionName, section_);
    AppendRecord(archive_, "XSE1.KUVE", "[cSettings]\r\nhome=index.htm\r\n");
    AppendRecord(archive_, "INDEX.HTM", "<p>first page</p>");
    book_ = program_ + archive_;
  }

  // What reading and checking `book` as the launcher does says: "" when it takes it.
  static std::string Refusal(const std::string& book) {
    // Handlers are tried in order, so damage is caught before the general case. The prefixes keep
    // the two apart: a plain launcher is refused too, but not as damaged.
    try {
      ReadBookRuntime(book);
      // The archive is checked from the end of the section table, which is where the program stops
      // and the records begin.
      CheckArchiveEnds(book, ElfSectionTableEnd(book));
      return "";
    } catch (const DamagedBookError& damage) {
      return "damaged: " + DamagedBookText("my.book", damage);
    } catch (const std::exception& other) {
      return std::string("other: ") + other.what();
    }
  }

  std::string launcher_;
  std::string section_;
  std::string program_;
  Bytes archive_;
  std::string book_;
};

TEST_F(DamagedBook, AWholeBookIsTakenAndAPlainLauncherIsNoBook) {
  EXPECT_EQ(Refusal(book_), "");
  EXPECT_EQ(ReadBookRuntime(book_).manifest_text, ReadRuntimePack(section_).manifest_text);
  const std::string plain = Refusal(launcher_);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(plain.rfind("other: This program carries no runtime", 0), 0u) << plain;
}

TEST_F(DamagedBook, ABookCutShortAnywhereIsNamedDamaged) {
  // The section's first 64 bytes serve to find it in the program, and the cut inside the runtime
  // is measured from there.
  const size_t section_at = program_.find(section_.substr(0, 64));
  ASSERT_NE(section_at, std::string::npos);
  // Each length keeps the front of the book. The section table closes the program, so taking 10
  // bytes off the program cuts into that table, while cutting exactly at its end leaves a whole
  // program with no pages.
  const struct {
    const char* what;
    size_t length;
    const char* where;
  } cases[] = {
      {"inside the runtime", section_at + section_.size() / 2, "inside the viewer it carries"},
      {"inside the section table", program_.size() - 10, "inside the viewer it carries"},
      {"right after the program", program_.size(), "before its pages"},
      {"inside the first record", program_.size() + 12, "inside its pages"},
      {"inside the last record", book_.size() - 12, "inside its pages"},
      {"a byte short", book_.size() - 1 - std::string("INDEX.HTM").size(), "inside its pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Refusal(book_.substr(0, c.length));
    EXPECT_EQ(text.rfind("damaged: my.book is damaged or incomplete (it ends after ", 0), 0u)
        << text;
    EXPECT_NE(text.find(c.where), std::string::npos) << text;
    // The closing bracket, the advice and the author's line must follow each other directly, so
    // every cut also has to come with a detail.
    EXPECT_NE(text.find("). Download or copy it again.\nFor the book's author: "),
              std::string::npos)
        << text;
  }
}

TEST_F(DamagedBook, ADamagedListOfFilesOrMissingRuntimeIsNamedDamaged) {
  const std::string manifest(ReadRuntimePack(section_).manifest_text);
  // The manifest lies uncompressed in the book, so its text can be searched for and single
  // characters changed in place.
  const size_t manifest_at = book_.find(manifest);
  ASSERT_NE(manifest_at, std::string::npos);
  // The replacements keep the length, "file 755" and "file 777" being 8 characters each, so
  // nothing else moves. Offset 40 of a 64-bit ELF header holds the position of the section table:
  // the new bytes make it 2147483647, far past the end, and the explicit length 8 keeps their
  // NULs. The launcher followed by records counts as a damaged book, whereas the launcher alone is
  // no book at all.
  const struct {
    const char* what;
    std::string book;
    const char* detail;
  } cases[] = {
      {"a mode changed in the list",
       std::string(book_).replace(book_.find("file 755", manifest_at), 8, "file 777"),
       "the runtime's list of files is damaged (line 2: unknown mode)"},
      {"a digit of a size changed",
       std::string(book_).replace(manifest_at + manifest.find("chunk ") + 6, 1, "9"),
       "piece size out of bounds"},
      {"the pack's first bytes changed", std::string(book_).replace(manifest_at - 16, 1, "X"),
       "the book carries no runtime of this version"},
      {"records but no runtime section", launcher_ + archive_, "its ELF sections hold no"},
      {"records right after a damaged image",
       std::string(book_).replace(40, 8, "\xff\xff\xff\x7f\0\0\0\0", 8), "ends at byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Refusal(c.book);
    // The reason in the brackets differs from case to case, so only the text before it is fixed
    // here.
    EXPECT_EQ(text.rfind("damaged: my.book is damaged or incomplete (", 0), 0u) << text;
    EXPECT_NE(text.find(". Download or copy it again.\nFor the book's author: "), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
  }
}

TEST_F(DamagedBook, PagesThatDoNotBeginWithARecordAreDamaged) {
  // The archive itself is whole, but 7 bytes now stand before it, and the first record has to
  // start exactly where the program ends.
  const std::string text = Refusal(program_ + "garbage" + archive_);
  EXPECT_NE(text.find("its pages do not begin where its program ends"), std::string::npos) << text;
}

TEST(DamagedBookText, SaysWhatAndWhereThenTheDetailForTheAuthor) {
  EXPECT_EQ(DamagedBookText("Guide.book", DamagedBookError("it ends after 40 MB", "byte 41943040")),
            "Guide.book is damaged or incomplete (it ends after 40 MB). Download or copy it "
            "again.\nFor the book's author: byte 41943040.");
  // An empty detail drops the author's line altogether, together with its line break.
  EXPECT_EQ(DamagedBookText("b", DamagedBookError("x", "")),
            "b is damaged or incomplete (x). Download or copy it again.");
}

// A piece that fails its hash at unpacking is the book's damage, not the cache's; nothing stays.
TEST(DamagedBookUnpacking, APieceThatFailsItsHashNamesTheFileAndLeavesNothing) {
  testing_support::ScratchFolder scratch;
  std::string section = testing_support::MakePackSection(testing_support::SampleFiles());
  const RuntimePack whole = ReadRuntimePack(section);
  // The second piece of the two-piece library.
  const std::string_view piece = whole.pieces[1][1];
  // The pieces are views into `section`, so the pointer difference is the piece's offset there.
  // XOR with a nonzero value is sure to change the byte, and changing it in place moves nothing.
  section[static_cast<size_t>(piece.data() - section.data()) + piece.size() / 2] ^= 0x55;
  // Reading the pack again succeeds, since a piece is held against its hash only when it is
  // unpacked; the damage shows in EnsureRuntime.
  const RuntimePack damaged = ReadRuntimePack(section);
  const std::string cache = scratch.path() + "/cache/ebook";
  std::string text;
  try {
    EnsureRuntime(damaged, cache);
  } catch (const DamagedBookError& damage) {
    // If nothing is thrown, `text` stays empty and the checks below fail.
    text = DamagedBookText("my.book", damage);
  }
  // Files are indexed from zero but pieces are named from one: pieces[1][1] is reported as piece 2
  // of 2.
  EXPECT_NE(text.find("my.book is damaged or incomplete (part of the viewer it carries: "
                      "lib/libsample.so.1, piece 2 of 2). Download or copy it again."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("does not unpack to the bytes its SHA-256 names"), std::string::npos) << text;
  // Lock files may stay in the cache, but nothing of a half-unpacked runtime may.
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    EXPECT_NE(entry.path().filename().string().find(".lock"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace ebook
