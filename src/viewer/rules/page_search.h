#pragma once
// Searching all pages of the book: which records are pages, how a page matches the reader's text,
// and the caption a hit is listed under. The one-thread walk goes a record a step; the window's
// search runs the same rules on every core (parallel_page_search.h).

#include <optional>
#include <string>
#include <string_view>

#include "units/archive_image.h"
#include "units/record_walk.h"

namespace ebook {

// The text of the search field with A-Z lowered and blanks and controls trimmed from both ends.
std::string SearchTextOf(std::string_view field_text);

// Only names ending exactly in ".HTM", ".HTML" or ".TXT" are searched.
bool IsSearchableRecord(std::string_view name);

// Whether the page, with its A-Z lowered, holds `search_text` (already lowered), markup included.
bool PageMatches(std::string_view page, std::string_view search_text);

// The raw text between the first "<title>" and the first "</title>" (found without regard to
// case), trimmed; the record name when there is no "</title>".
std::string SearchCaption(std::string_view page, std::string_view record_name);

struct SearchHit {
  std::string caption;
  std::string record_name;
  // Whether the caption is the page's title, HTML text whose references are still to be decoded,
  // rather than its record name.
  bool caption_is_title = false;
  // The page's whole content, for the line of its text that the results show.
  Bytes page;
};

// The hit that the searchable record `name` gives, if any. An absent record is an empty page, which
// never matches; a record that cannot be inflated raises, as GetRecord does.
std::optional<SearchHit> SearchRecord(const ArchiveImage& image, std::string_view name,
                                      std::string_view search_text);

class PageSearch {
 public:
  // `search_text` as SearchTextOf gives it; must not be empty.
  PageSearch(const ArchiveImage& image, std::string search_text);

  // Looks at the next record of the archive. Returns false when the walk is over; otherwise
  // `hit` holds a match or is empty. A record that cannot be inflated raises, as GetRecord does.
  bool step(std::optional<SearchHit>& hit);

 private:
  const ArchiveImage& image_;
  std::string search_text_;
  RecordWalk walk_;
};

}  // namespace ebook
