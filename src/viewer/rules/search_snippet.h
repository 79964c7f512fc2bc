#pragma once
// The line of a found page that the results list shows under its caption: the page's text as a
// reader sees it, around the first place that holds the searched text.

#include <cstddef>
#include <string>
#include <string_view>

namespace ebook {

// The text of a page without its markup, as one line: tags and comments removed (a tag of a
// block, such as <p> or <br>, stands for a blank), the content of script, style and title
// elements left out, character references decoded, every run of blanks made one blank and none
// at either end. `markup` false (a .TXT page) takes the text as it stands, blanks made one.
// The bytes are book text: UTF-8 where valid, otherwise Windows-1252.
std::u16string PageText(std::string_view page, bool markup);

// The snippet's length in characters, and at most how many of them come before the hit.
inline constexpr size_t kSnippetLength = 80;
inline constexpr size_t kSnippetLead = 30;

struct SearchSnippet {
  std::u16string text;    // with "…" where the page's text was cut
  size_t hit_begin = 0;   // where the searched text stands in `text`
  size_t hit_length = 0;  // 0 when the page's text does not hold it (it matched markup only)
  friend bool operator==(const SearchSnippet&, const SearchSnippet&) = default;
};

// About kSnippetLength characters of `text` (as PageText gives it) around the first place that
// holds `search_text` (its ASCII letters in any case, its blanks made one), cut between words,
// with "…" where cut. Without such a place, the beginning of the text.
SearchSnippet SnippetAround(std::u16string_view text, std::u16string_view search_text);

// The search's text (as SearchTextOf gives it, UTF-8) as it is sought in a page's text: decoded as
// book text, its blanks made one.
std::u16string TextOfSearch(std::string_view search_text);

// The first place of `text` that holds `word`, its ASCII letters in any case; npos when none.
size_t FindInText(std::u16string_view text, std::u16string_view word);

// A page that matched only in its markup: the snippet is cut from its source as book text (blanks
// made one), around the first place that holds `search_text`, so that the reader sees where.
SearchSnippet MarkupSnippet(std::string_view page, std::string_view search_text);

// The snippet of a found page: `record_name` tells whether it is marked up (a .TXT page is
// not), `search_text` is the search's text as SearchTextOf gives it (UTF-8).
SearchSnippet PageSnippet(std::string_view page, std::string_view record_name,
                          std::string_view search_text);

}  // namespace ebook
