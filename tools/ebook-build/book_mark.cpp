/*
 * Finds the program note in the first kBookNoteSearchBytes bytes of a file and turns it into the
 * book's note, or tells whether that has been done.
 */
#include "ebook-build/book_mark.h"

#include <algorithm>

#include "units/book_note.h"
#include "units/find_bytes.h"

namespace ebook {

namespace {

std::string_view Front(std::string_view file) {
  return file.substr(0, std::min(file.size(), kBookNoteSearchBytes));
}

}  // namespace

bool MarkAsBook(Bytes& program) {
  const size_t at = FindBytes(Front(program), kProgramNote);
  if (at == std::string_view::npos) return false;
  // Replaces as many bytes as it puts in, so the program's size and later offsets stay.
  program.replace(at + kNoteTextOffset, kBookNoteText.size(), kBookNoteText);
  return true;
}

bool CarriesBookMark(std::string_view file) {
  Bytes note(kProgramNote);
  note.replace(kNoteTextOffset, kBookNoteText.size(), kBookNoteText);
  return FindBytes(Front(file), note) != std::string_view::npos;
}

}  // namespace ebook
