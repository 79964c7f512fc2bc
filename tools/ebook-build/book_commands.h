#pragma once
// Looking into a built book with the viewer's own reader: list, verify and extract its records.

#include <optional>
#include <ostream>
#include <string>

#include "ebook-build/diagnostics.h"
#include "units/archive_image.h"

namespace ebook {

// The book's file mapped, or nothing, with the error and the system's reason in `diagnostics`.
std::optional<ArchiveImage> LoadBookImage(const std::string& book, Diagnostics& diagnostics);

// One line per record in archive order: name, compressed size and inflated size, separated by
// tabs. A size that cannot be had is "-" (and reported). A file with no records carries no book,
// which is an error. False when something was reported as an error.
bool ListBook(const std::string& book, std::ostream& out, Diagnostics& diagnostics);

// Every record inflates and is found by the viewer's lookup at its own place (a second record of
// a name is only a warning), and the settings record is there. Warns about a table of contents
// that names missing pages and about names the viewer would not extract. Prints a summary line.
bool VerifyBook(const std::string& book, std::ostream& out, Diagnostics& diagnostics);

// Writes every record, the book's own records too, below `folder` (created when missing), with
// its subfolders. Names that would leave the folder are refused. False when anything failed.
bool ExtractBook(const std::string& book, const std::string& folder, std::ostream& out,
                 Diagnostics& diagnostics);

// One line per package whose licence the book's runtime carries: its name, a tab, the licences
// its copyright file names ("see copyright" when they cannot be read from it), in the runtime's
// order. A lean book carries no libraries: its line is the project's own, with a word on where the
// libraries come from. False when the book or its runtime cannot be read.
bool ListLicences(const std::string& book, std::ostream& out, Diagnostics& diagnostics);

// The book folder back from a book, into a new or empty `folder`: pages under their stored names,
// book.ini as stored, toc.txt written from the contents stream (warned about when it cannot say
// the stream exactly), the splash and toolbar pictures. False when anything failed.
bool UnpackBook(const std::string& book, const std::string& folder, std::ostream& out,
                Diagnostics& diagnostics);

}  // namespace ebook
