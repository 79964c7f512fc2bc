#pragma once
// The book folder an import writes: a new or empty folder, every name checked as the extraction
// checks record names, nothing written twice, then book.ini, toc.txt and .ebookignore.

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "ebook-build/toc_outline.h"
#include "units/byte_text.h"

namespace ebook {

// The source cannot be imported at all (unknown kind, unreadable, not the format it claims).
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a source says about its book; pages as paths in the book folder, "#anchor" kept.
struct ImportedBook {
  Bytes title;
  Bytes author;
  Bytes home;
  std::vector<OutlineEntry> contents;
  // Lines of .ebookignore: what the source holds for its own tools, not for readers.
  std::vector<std::string> ignored;
};

class ImportTarget {
 public:
  // Creates `folder` when missing; raises ImportError when it holds anything.
  explicit ImportTarget(const std::string& folder);

  const std::string& root() const { return root_; }
  // Writes `bytes` as `relative` ("/"-separated). A name that would leave the folder, that the
  // book cannot store or that is one of the builder's own files is refused and reported against
  // `place` (an error for the first, a warning for the others). True when written.
  bool write(std::string_view relative, std::string_view bytes, const std::string& place,
             Diagnostics& diagnostics);
  // Whether a page of this path (any letter case, as the viewer looks it up) was written.
  bool holds(std::string_view relative) const;
  size_t files() const { return written_.size(); }

  // Writes book.ini, toc.txt and .ebookignore. Contents entries naming no written page keep
  // their caption as a heading, with a warning; home falls back to the first entry's page.
  void finish(ImportedBook book, const std::string& source, Diagnostics& diagnostics);

 private:
  std::string root_;
  std::set<Bytes> written_;  // record names
};

}  // namespace ebook
