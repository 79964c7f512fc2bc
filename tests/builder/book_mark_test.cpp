// Books are known on a desktop by the note the builder rewrites near the start of their program:
// the rewrite touches the note's text and nothing else, only where a magic rule can see it, and
// the built programs carry the note for it to find.
#include "ebook-build/book_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "ebook-build/viewer_program.h"
#include "units/archive_image.h"
#include "units/book_note.h"

namespace ebook {
namespace {

using testing_support::MakeElf;

Bytes BookNote() {
  Bytes note(kProgramNote);
  return note.replace(kNoteTextOffset, kBookNoteText.size(), kBookNoteText);
}

// A stand-in viewer whose image holds the program note after `padding` bytes of its own.
Bytes ViewerWithNote(size_t padding) {
  return MakeElf(2, Bytes(padding, 'x') + Bytes(kProgramNote) + " viewer " + ViewerMarker());
}

struct MarkCase {
  const char* what;
  Bytes program;
  bool marked;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.what;
}

class MarkedPrograms : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkedPrograms, GetTheBookNoteInPlaceOfTheirOwnOrStayAsTheyAre) {
  const MarkCase& c = GetParam();
  Bytes program = c.program;
  EXPECT_EQ(MarkAsBook(program), c.marked);
  EXPECT_EQ(CarriesBookMark(program), c.marked);
  ASSERT_EQ(program.size(), c.program.size());
  if (!c.marked) {
    EXPECT_EQ(program, c.program);
    return;
  }
  // Only the note's text differs.
  const size_t at = c.program.find(kProgramNote);
  EXPECT_EQ(program.substr(0, at + kNoteTextOffset), c.program.substr(0, at + kNoteTextOffset));
  EXPECT_EQ(program.substr(at, kProgramNote.size()), BookNote());
  const size_t after = at + kProgramNote.size();
  EXPECT_EQ(program.substr(after), c.program.substr(after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedPrograms,
    testing::Values(MarkCase{"a viewer with the note near its start", ViewerWithNote(0), true},
                    MarkCase{"a viewer with the note ending at the last byte looked at",
                             ViewerWithNote(kBookNoteSearchBytes - 120 - kProgramNote.size()),
                             true},
                    MarkCase{"a viewer built before the note", testing_support::kFakeViewer, false},
                    MarkCase{"a viewer with the note past the bytes a magic rule sees",
                             ViewerWithNote(kBookNoteSearchBytes), false},
                    MarkCase{"a program with only a part of the note",
                             MakeElf(2, Bytes(kProgramNote.substr(0, 30))), false},
                    MarkCase{"a program shorter than the note", Bytes("\177ELF"), false},
                    MarkCase{"no bytes at all", Bytes(), false}));

TEST(BookMark, AProgramMarkedAlreadyIsNotMarkedAgain) {
  Bytes program = ViewerWithNote(8);
  ASSERT_TRUE(MarkAsBook(program));
  const Bytes once = program;
  EXPECT_FALSE(MarkAsBook(program));
  EXPECT_EQ(program, once);
  EXPECT_TRUE(CarriesBookMark(program));
}

// Built through the command line: the book carries the mark and still reads, the viewer it was
// made from stays a program, and a viewer without the note still makes a working book.
TEST(BookMark, IsWrittenIntoEveryBookBuiltAndIntoNoViewer) {
  for (const bool with_note : {true, false}) {
    SCOPED_TRACE(with_note ? "a viewer with the note" : "a viewer without it");
    testing_support::TempFolder folder;
    testing_support::WriteFiles(folder / "book", testing_support::SampleFolder());
    const Bytes viewer = with_note ? ViewerWithNote(16) : testing_support::kFakeViewer;
    testing_support::WriteFile(folder / "viewer", viewer);
    const auto result = testing_support::RunBuilder(
        {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
    ASSERT_EQ(result.code, kExitDone) << result.err;
    EXPECT_EQ(result.err, "");
    const Bytes book = testing_support::ReadFile(folder / "b");
    EXPECT_EQ(CarriesBookMark(book), with_note);
    EXPECT_EQ(testing_support::ReadFile(folder / "viewer"), viewer);
    EXPECT_EQ(ArchiveImage(book).region_begin(), viewer.size());
    const auto verified = testing_support::RunBuilder({"verify", folder / "b"});
    EXPECT_EQ(verified.code, kExitDone) << verified.err;
    EXPECT_FALSE(testing_support::BuiltContents(folder / "b").empty());
  }
}

#if defined(EBOOK_VIEWER_PATH) && defined(EBOOK_LAUNCHER_PATH)
// The linker places the note among its own, in the first segment: in the first 4 KiB of both
// programs a book can start with, and as a program's note, not a book's.
TEST(BookMark, TheBuiltViewerAndLauncherCarryTheProgramNoteNearTheirStart) {
  for (const char* path : {EBOOK_VIEWER_PATH, EBOOK_LAUNCHER_PATH}) {
    SCOPED_TRACE(path);
    const Bytes program = testing_support::ReadFile(path);
    const size_t at = program.find(kProgramNote);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(at + kProgramNote.size(), kBookNoteSearchBytes);
    EXPECT_FALSE(CarriesBookMark(program));
    Bytes book = program;
    EXPECT_TRUE(MarkAsBook(book));
  }
}
#endif

}  // namespace
}  // namespace ebook
