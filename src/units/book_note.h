#pragma once
// The ELF note that tells a book from any other program by its first bytes. The viewer and the
// launcher of portable books carry it reading "program"; the builder rewrites it to "book" in every
// book it makes. A file manager's magic rule can only look at fixed places near a file's start,
// and the note lies in the first loadable segment, among the linker's own notes, well inside the
// first 4 KiB (kBookNoteSearchBytes).

#include <string_view>

namespace ebook {

// The note whole, as it stands in the file: name size, text size, type, "ebook" padded to 8
// bytes, then the 16-byte text. Written out in book_note_section.cpp, which the linker takes in.
inline constexpr std::string_view kProgramNote{
    "\6\0\0\0\20\0\0\0\1\0\0\0ebook\0\0\0EBOOK:PROGRAM\0\0\0", 36};
inline constexpr std::string_view kBookNoteText{"EBOOK:BOOK:1\0\0\0\0", 16};
inline constexpr size_t kNoteTextOffset = 20;  // where the 16-byte text starts in the note
// How far from the start of a file the note is looked for, by the builder and by the magic rule
// of the desktop's MIME database (packaging/ebook.xml).
inline constexpr size_t kBookNoteSearchBytes = 4096;

}  // namespace ebook
