#pragma once
// Marks a book's program as a book, so that the desktop knows it by its content, whatever its name.

#include "units/byte_text.h"

namespace ebook {

// Rewrites the program note (units/book_note.h) near the start of `program` to the book's note.
// False when the program carries none there (a viewer built before the note): the book then works
// all the same and is known by its name (*.book) only.
bool MarkAsBook(Bytes& program);

// Whether `file` carries the book's note near its start.
bool CarriesBookMark(std::string_view file);

}  // namespace ebook
