#include "viewer/rules/search_snippet.h"

#include <algorithm>
#include <array>

#include "os/ascii_case.h"
#include "viewer/rules/book_text.h"
#include "viewer/rules/character_references.h"

namespace ebook {
namespace {

constexpr char16_t kEllipsis = u'\u2026';

bool IsBlank(char16_t c) {
  return c <= u' ' || c == u'\u00A0';
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether `text` at `at` begins with `word` (ASCII, lower case), its letters in any case.
bool StartsWithFolded(std::u16string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(text[at + i]) != static_cast<char16_t>(word[i])) return false;
  }
  return true;
}

// Elements whose content is no text of the page (the title is the result's caption already).
constexpr std::array<std::string_view, 3> kHiddenContent = {"script", "style", "title"};

// Elements inside a line of text: they join what stands on either side. Every other tag ends a
// word, as a block, a line break or a cell of a table does on screen.
constexpr std::array<std::string_view, 28> kInlineElements = {
    "a",    "abbr",   "acronym", "b",   "bdi", "bdo",  "big", "cite", "code", "data",
    "dfn",  "em",     "font",    "i",   "kbd", "mark", "q",   "s",    "samp", "small",
    "span", "strike", "strong",  "sub", "sup", "tt",   "u",   "var"};

// The name of `names` that `name` is, its letters in any case; empty when none.
template <size_t N>
std::string_view Named(const std::array<std::string_view, N>& names, std::u16string_view name) {
  for (const std::string_view known : names) {
    if (known.size() == name.size() && StartsWithFolded(name, 0, known)) return known;
  }
  return {};
}

// The end of the tag that begins at `at` (just past its ">", or the end of the text), skipping
// quoted attribute values, which may hold a ">".
size_t TagEnd(std::u16string_view text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == u'>') return i + 1;
    if (text[i] != u'=') continue;
    size_t value = i + 1;
    while (value < text.size() && IsBlank(text[value])) ++value;
    if (value < text.size() && (text[value] == u'"' || text[value] == u'\'')) {
      const size_t close = text.find(text[value], value + 1);
      if (close == std::u16string_view::npos) return text.size();
      i = close;
    }
  }
  return text.size();
}

// The page with its markup taken out, references still to be decoded.
std::u16string WithoutMarkup(std::u16string_view page) {
  std::u16string out;
  out.reserve(page.size());
  for (size_t at = 0; at < page.size();) {
    const size_t tag = page.find(u'<', at);
    out.append(page.substr(at, tag == std::u16string_view::npos ? page.npos : tag - at));
    if (tag == std::u16string_view::npos) break;
    if (page.substr(tag, 4) == u"<!--") {
      const size_t close = page.find(u"-->", tag + 4);
      at = close == std::u16string_view::npos ? page.size() : close + 3;
      continue;
    }
    // As in HTML, "<" starts a tag only before a letter, "/", "!" or "?"; otherwise it is text.
    const size_t after = tag + 1;
    const bool closing = after < page.size() && page[after] == u'/';
    const size_t name_begin = closing ? after + 1 : after;
    if (after >= page.size() ||
        !(IsAsciiLetter(page[after]) || page[after] == u'!' || page[after] == u'?' || closing)) {
      out += u'<';
      at = after;
      continue;
    }
    size_t name_end = name_begin;
    while (name_end < page.size() &&
           (IsAsciiLetter(page[name_end]) || (page[name_end] >= u'0' && page[name_end] <= u'9')))
      ++name_end;
    const std::u16string_view name = page.substr(name_begin, name_end - name_begin);
    at = TagEnd(page, tag);
    if (Named(kInlineElements, name).empty()) out += u' ';
    const std::string_view hidden = closing ? std::string_view() : Named(kHiddenContent, name);
    if (hidden.empty()) continue;
    // The content runs up to the element's end tag, or to the end of the page without one.
    size_t end = at;
    while (end < page.size()) {
      end = page.find(u"</", end);
      if (end == std::u16string_view::npos) {
        end = page.size();
        break;
      }
      const size_t end_name = end + 2;
      if (StartsWithFolded(page, end_name, hidden) &&
          (end_name + hidden.size() >= page.size() ||
           !IsAsciiLetter(page[end_name + hidden.size()])))
        break;
      end += 2;
    }
    at = end;
  }
  return out;
}

// Every run of blanks as one blank, none at either end.
std::u16string CollapseBlanks(std::u16string_view text) {
  std::u16string out(text.size(), u'\0');
  char16_t* const begin = out.data();
  char16_t* end = begin;
  bool blank = false;
  for (const char16_t c : text) {
    if (IsBlank(c)) {
      blank = end != begin;
      continue;
    }
    if (blank) *end++ = u' ';
    blank = false;
    *end++ = c;
  }
  out.resize(static_cast<size_t>(end - begin));
  return out;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The first place of `text` that holds `word`, ASCII letters in any case; npos when none.
size_t FindFolded(std::u16string_view text, std::u16string_view word) {
  const auto found =
      std::search(text.begin(), text.end(), word.begin(), word.end(),
                  [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); });
  return found == text.end() ? std::u16string_view::npos
                             : static_cast<size_t>(found - text.begin());
}

std::u16string TextOf(std::u16string_view page, bool markup) {
  if (!markup) return CollapseBlanks(page);
  return CollapseBlanks(DecodeCharacterReferences(WithoutMarkup(page)));
}

// The first place of the raw page that holds the search text (lowered), ASCII letters in any
// case; npos when none.
size_t FindRaw(std::string_view page, std::string_view search_text) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const auto found = std::search(page.begin(), page.end(), search_text.begin(), search_text.end(),
                                 [&](char a, char b) { return lower(a) == b; });
  return found == page.end() ? std::string_view::npos : static_cast<size_t>(found - page.begin());
}

// The bytes of a page up to `length`, decoded as the whole page is (`utf8`): a cut moves back to
// the start of a UTF-8 sequence.
std::u16string DecodedPrefix(std::string_view page, size_t length, bool utf8) {
  if (!utf8) {
    std::u16string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) out += Windows1252Char(static_cast<unsigned char>(page[i]));
    return out;
  }
  while (length > 0 && length < page.size() &&
         (static_cast<unsigned char>(page[length]) & 0xC0) == 0x80)
    --length;
  return DecodeBookText(page.substr(0, length));
}

// The snippet of `text` around [hit, hit + hit_length); `more_follows`: the text goes on past its
// end.
SearchSnippet SnippetAt(std::u16string_view text, size_t hit, size_t hit_length,
                        bool more_follows) {
  const size_t hit_end = hit + hit_length;

  // The room beside the hit: at most kSnippetLead before it, the rest after it; what one side
  // cannot use goes to the other.
  const size_t room = kSnippetLength > hit_length ? kSnippetLength - hit_length : 0;
  size_t lead = std::min({kSnippetLead, hit, room});
  size_t tail = room - lead;
  if (tail > text.size() - hit_end) {
    tail = text.size() - hit_end;
    lead = std::min(hit, room - tail);
  }
  size_t from = hit - lead;
  size_t to = hit_end + tail;

  // A cut inside a word moves to that word's edge: away from the hit when the word lies beside
  // it, out to the word's end when the hit is inside it, unless that word is too long to show.
  if (from > 0 && text[from - 1] != u' ') {
    const size_t blank = text.substr(from, hit - from).find(u' ');
    if (blank != std::u16string_view::npos) {
      from += blank + 1;
    } else {
      const size_t word_start = text.substr(0, from).rfind(u' ');
      const size_t start = word_start == std::u16string_view::npos ? 0 : word_start + 1;
      if (from - start <= kSnippetLead) from = start;
    }
  }
  if (to < text.size() && text[to] != u' ') {
    const size_t blank = text.substr(hit_end, to - hit_end).rfind(u' ');
    if (blank != std::u16string_view::npos) {
      to = hit_end + blank;
    } else {
      const size_t word_end = text.find(u' ', to);
      const size_t end = word_end == std::u16string_view::npos ? text.size() : word_end;
      if (end - to <= kSnippetLead) to = end;
    }
  }
  // A cut in a word too long to show must not split a character in two halves.
  if (from > 0 && from < text.size() && IsLowSurrogate(text[from])) --from;
  if (to < text.size() && IsLowSurrogate(text[to])) ++to;
  while (from < hit && text[from] == u' ') ++from;
  while (to > hit_end && text[to - 1] == u' ') --to;

  SearchSnippet snippet;
  if (from > 0) snippet.text += kEllipsis;
  snippet.hit_begin = snippet.text.size() + (hit - from);
  snippet.hit_length = hit_length;
  snippet.text.append(text.substr(from, to - from));
  if (to < text.size() || more_follows) snippet.text += kEllipsis;
  return snippet;
}

// Raw bytes read past the page's first raw hit before the whole page is: room for the snippet's
// tail in all but the most marked-up pages.
constexpr size_t kPrefixSlack = 4096;
// Characters at the end of such a prefix that may be a cut reference ("&am"), never shown.
constexpr size_t kCutMargin = 16;

}  // namespace

std::u16string PageText(std::string_view page, bool markup) {
  return TextOf(DecodeBookText(page), markup);
}

SearchSnippet SnippetAround(std::u16string_view text, std::u16string_view search_text) {
  const std::u16string word = CollapseBlanks(search_text);
  const size_t hit = word.empty() ? std::u16string_view::npos : FindFolded(text, word);
  if (hit == std::u16string_view::npos) return SnippetAt(text, 0, 0, false);
  return SnippetAt(text, hit, word.size(), false);
}

std::u16string TextOfSearch(std::string_view search_text) {
  return CollapseBlanks(DecodeBookText(search_text));
}

size_t FindInText(std::u16string_view text, std::u16string_view word) {
  return FindFolded(text, word);
}

SearchSnippet MarkupSnippet(std::string_view page, std::string_view search_text) {
  return SnippetAround(CollapseBlanks(DecodeBookText(page)), TextOfSearch(search_text));
}

SearchSnippet PageSnippet(std::string_view page, std::string_view record_name,
                          std::string_view search_text) {
  const bool markup =
      !(record_name.size() >= 4 && record_name.substr(record_name.size() - 4) == ".TXT");
  const std::u16string word = TextOfSearch(search_text);
  const bool utf8 = IsValidUtf8(page);
  // The first hit in the text nearly always lies at the first place the raw page holds the text:
  // only the page up to a little past that place is read then. The whole page is read when the
  // hit is not there (it was in markup, or the page writes the text with references or other
  // blanks) or the prefix leaves too little text after it.
  const size_t raw = word.empty() ? std::string_view::npos : FindRaw(page, search_text);
  if (raw != std::string_view::npos && page.size() - raw > search_text.size() + kPrefixSlack) {
    const std::u16string text =
        TextOf(DecodedPrefix(page, raw + search_text.size() + kPrefixSlack, utf8), markup);
    const size_t hit = FindFolded(text, word);
    if (hit != std::u16string_view::npos &&
        text.size() - hit >= word.size() + kSnippetLength + kSnippetLead + kCutMargin)
      return SnippetAt(text, hit, word.size(), true);
  }
  const std::u16string text = TextOf(DecodeBookText(page), markup);
  const size_t hit = word.empty() ? std::u16string_view::npos : FindFolded(text, word);
  if (hit == std::u16string_view::npos) return SnippetAt(text, 0, 0, false);
  return SnippetAt(text, hit, word.size(), false);
}

}  // namespace ebook
