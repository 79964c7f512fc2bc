/*
 * Prints a line for each record of a book: its name, its stored size and its inflated size, parted
 * by tabs. Each record is looked up by name and inflated, so the listing also tests whether the
 * book can be read.
 */
#include "ebook-build/book_commands.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/record_walk.h"

namespace ebook {

bool ListBook(const std::string& book, std::ostream& out, Diagnostics& diagnostics) {
  const size_t errors_before = diagnostics.error_count();
  std::optional<ArchiveImage> loaded = LoadBookImage(book, diagnostics);
  if (!loaded) return false;
  const ArchiveImage& image = *loaded;
  RecordWalk walk(image);
  WalkedRecord record;
  size_t count = 0;
  while (walk.next(record)) {
    ++count;
    const Bytes name(record.name);
    out << name << '\t';
    const auto where = image.locate(name);
    if (!where) {
      // Dashes stand in for both sizes, so the line keeps its three columns.
      out << "-\t-\n";
      diagnostics.error(book, "the viewer's lookup does not find the record '" + name + "'");
      continue;
    }
    // Printed before inflating, so a record that fails there still shows its stored size.
    out << (where->data_end - where->data_begin) << '\t';
    try {
      Bytes content;
      image.get_record(name, content);
      out << content.size() << '\n';
    } catch (const EZDecompressionError& error) {
      out << "-\n";
      diagnostics.error(book, "the record '" + name + "' does not inflate: " + error.what());
    }
  }
  if (count == 0) diagnostics.error(book, "carries no book: no records follow the program");
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
