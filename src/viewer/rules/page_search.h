#pragma once
// Searching all pages of the book: which records are pages, how a page matches the reader's text,
// and the caption a hit is listed under. The one-thread walk goes a record a step; the window's
// search runs the same rules on every core (parallel_page_search.h).

#include <optional>
#include <string>
#include <string_view>

#include "settings/search_choices.h"
#include "units/archive_image.h"
#include "units/record_walk.h"
#include "viewer/rules/visible_text_match.h"

namespace ebook {

// The text of the search field with A-Z lowered and blanks and controls trimmed from both ends.
std::string SearchTextOf(std::string_view field_text);

// Only names ending exactly in ".HTM", ".HTML" or ".TXT" are searched.
bool IsSearchableRecord(std::string_view name);

// A ".TXT" record is plain text; every other searchable one is marked up.
bool IsPlainTextRecord(std::string_view name);

// Whether the page, with its A-Z lowered, holds `search_text` (already lowered), markup included.
bool PageMatches(std::string_view page, std::string_view search_text);

// The raw text between the first "<title>" and the first "</title>" (found without regard to
// case), trimmed; the record name when there is no "</title>".
std::string SearchCaption(std::string_view page, std::string_view record_name);

// The raw, trimmed text of the title as SearchCaption takes it; none without a "</title>".
std::optional<std::string> PageTitle(std::string_view page);

struct SearchHit {
  std::string caption;
  std::string record_name;
  // Whether the caption is the page's title, HTML text whose references are still to be decoded,
  // rather than its record name.
  bool caption_is_title = false;
  // The page's whole content, for the line of its text that the results show.
  Bytes page;
  // What a reader sees of the page, when matching needed it: it is not read twice.
  std::optional<PageReading> reading;
};

// The hit that the searchable record `name` gives, if any, matched in its source or in the text a
// reader sees of it. An absent record is an empty page, which never matches; a record that cannot
// be inflated raises, as GetRecord does.
std::optional<SearchHit> SearchRecord(const ArchiveImage& image, std::string_view name,
                                      std::string_view search_text,
                                      SearchMatch match = SearchMatch::kSource);

class PageSearch {
 public:
  // `search_text` as SearchTextOf gives it; must not be empty.
  PageSearch(const ArchiveImage& image, std::string search_text,
             SearchMatch match = SearchMatch::kSource);

  // Looks at the next record of the archive. Returns false when the walk is over; otherwise
  // `hit` holds a match or is empty. A record that cannot be inflated raises, as GetRecord does.
  bool step(std::optional<SearchHit>& hit);

 private:
  const ArchiveImage& image_;
  std::string search_text_;
  SearchMatch match_;
  RecordWalk walk_;
};

}  // namespace ebook
