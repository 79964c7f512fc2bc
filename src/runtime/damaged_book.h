#pragma once
// A book file that is not whole (a download cut short, a copy changed on the way) must say so in
// words a reader can act on: one text for every kind of damage, with what is wrong and where, and
// the technical detail after it for the book's author.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/runtime_pack.h"

namespace ebook {

class DamagedBookError : public std::runtime_error {
 public:
  // `what_and_where` is for the reader ("it ends after 40 MB, inside ..."); `detail` for the
  // author.
  DamagedBookError(std::string what_and_where, std::string detail);
  const std::string& what_and_where() const { return what_and_where_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string what_and_where_;
  std::string detail_;
};

// "<book> is damaged or incomplete (<what and where>). Download or copy it again.", then the
// detail on a line of its own.
std::string DamagedBookText(std::string_view book_name, const DamagedBookError& damage);

// The runtime a portable book carries in its own file `book`: the pack, read and checked against
// the file's end. Throws DamagedBookError when the file is cut short or its runtime does not
// read, and RuntimePackError when the file is a launcher that carries no runtime at all.
RuntimePack ReadBookRuntime(std::string_view book);

// Checks that the program part of `book` (the viewer or launcher it carries, up to its ELF section
// header table) lies within the file: a book cut inside it, which may still start when only the
// section headers are gone. Throws DamagedBookError.
void CheckProgramWhole(std::string_view book);

// Checks that the book's archive, from `archive_start` to the file's end, begins with a record
// and ends with one's end: a download cut inside the pages shows there. Throws DamagedBookError.
void CheckArchiveEnds(std::string_view book, uint64_t archive_start);

}  // namespace ebook
