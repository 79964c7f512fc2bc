/*
 * Checks where a program file ends and the archive appended to it begins, with the running test
 * executable as the sample. ElfImageEnd gives the program's size, and an ArchiveImage made from
 * the whole file starts its region there. ExeImage() is shared by the whole process: LoadExeImage
 * fills it and GetRecord reads it, so the tests that fill it put an empty image back.
 */
#include "units/exe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "os/os_files.h"
#include "units/archive_writer.h"
#include "units/elf_extent.h"
#include "units/errors.h"
#include "units/record_walk.h"

namespace ebook {
namespace {

// A marker-shaped constant inside this program: it must never be taken for a record.
extern const char kProgramConstant[];
const char kProgramConstant[] = "#1!#PROGRAM ONLY.HTM\xB6";

Bytes OwnFile() {
  Bytes bytes;
  EXPECT_TRUE(ReadWholeFile(BookFilePath(), bytes));
  return bytes;
}

TEST(ElfImageEnd, OwnExecutableEndsAtItsFilesEnd) {
  const Bytes program = OwnFile();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(ElfImageEnd(program), program.size());
  EXPECT_NE(program.find(kProgramConstant), Bytes::npos);
}

// The record has the same name as the constant inside the program, so a search that began too
// early would stop at the constant. The walk must meet one record and then end.
TEST(ElfImageEnd, AnAppendedArchiveIsOutsideTheProgram) {
  const Bytes program = OwnFile();
  Bytes book = program;
  AppendRecord(book, "PROGRAM ONLY.HTM", "the archive's page");
  EXPECT_EQ(ElfImageEnd(book), program.size());
  const ArchiveImage image(book);
  EXPECT_EQ(image.region_begin(), program.size());
  Bytes data;
  image.get_record("program only.htm", data);
  EXPECT_EQ(data, "the archive's page");
  RecordWalk walk(image);
  WalkedRecord record;
  ASSERT_TRUE(walk.next(record));
  EXPECT_EQ(record.name, "PROGRAM ONLY.HTM");
  EXPECT_FALSE(walk.next(record));
}

// Without an ELF header there is no program and the end is 0; a damaged one counts as program to
// its last byte, 20 of 20 or 64 of 64, so the result must not point past the file.
TEST(ElfImageEnd, NotElfOrBrokenElf) {
  const Bytes program = OwnFile();
  struct Case {
    const char* what;
    Bytes file;
    size_t expected;
  };
  Bytes huge_tables = program.substr(0, 64);
  std::memset(huge_tables.data() + 40, 0xFF, 8);  // e_shoff far beyond the file
  const std::vector<Case> cases = {
      {"plain archive", "#1!#A\xB6xyz", 0},
      {"empty", "", 0},
      {"header cut short", program.substr(0, 20), 20},
      {"only the ELF header", program.substr(0, 64), 64},
      {"tables beyond the end", huge_tables, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(ElfImageEnd(c.file), c.expected) << c.what;
  // Every cut of the real header stays within the cut.
  for (size_t cut = 0; cut < 4096 && cut < program.size(); cut += 7) {
    EXPECT_LE(ElfImageEnd(program.substr(0, cut)), cut);
  }
}

TEST(LoadExeImage, ReadsTheRunningProgramWhole) {
  LoadExeImage();
  EXPECT_EQ(ExeImage().bytes(), OwnFile());
  Bytes data = "untouched";
  GetRecord("PROGRAM ONLY.HTM", data);  // only a constant of the program, never a record
  EXPECT_EQ(data, "untouched");
  ExeImage() = ArchiveImage();
}

TEST(LoadArchiveImage, MissingFileRaisesCannotOpen) {
  try {
    LoadArchiveImage("/nonexistent/book");
    ADD_FAILURE();
  } catch (const EFOpenError& error) {
    EXPECT_STREQ(error.what(), "Cannot open file /nonexistent/book");
  }
}

TEST(GetRecord, UsesTheProcessImage) {
  Bytes bytes;
  AppendRecord(bytes, "1.HTM", "one");
  ExeImage() = ArchiveImage(bytes, 0);
  Bytes data;
  GetRecord("1.htm", data);
  EXPECT_EQ(data, "one");
  ExeImage() = ArchiveImage();
}

}  // namespace
}  // namespace ebook
