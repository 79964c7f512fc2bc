#pragma once
// A viewer that carries no book of its own (the reader's installed viewer) reads the book file it
// is given on its command line, exactly as that book reads itself. Whatever the file turns out to
// be, the reader is told in words they can act on: a missing file, a folder, a file that holds no
// book, a book cut short.

#include <string>
#include <string_view>

#include "runtime/damaged_book.h"  // CheckProgramWhole, DamagedBookError
#include "units/errors.h"

namespace ebook {

// The given file cannot be opened as a book; the message names it and says why.
class NotABookError : public EbookError {
 public:
  using EbookError::EbookError;
};

// Whether `program`, a program's whole file, carries a book: records after its ELF image.
bool CarriesBook(std::string_view program);

// Checks that `file` is a whole book, lean or portable: a program whose archive begins with a
// record and ends with one's end (a file that is not ELF, a bare archive, from its first byte).
// Throws NotABookError naming `shown_name` for a file that carries no book, DamagedBookError for
// one cut short (inside its program or inside its pages).
void CheckBookFile(std::string_view file, const std::string& shown_name);

// Opens the file at `path` read-only and CheckBookFile's it; the descriptor (closed on exec) that
// the viewer then reads as its book. Throws NotABookError for a missing or unreadable file, a
// folder or anything but a regular file, and CheckBookFile's errors.
int OpenGivenBook(const std::string& path);

// The error of a viewer started with no book and no file: how to open one.
NotABookError NoBookGivenError();

}  // namespace ebook
