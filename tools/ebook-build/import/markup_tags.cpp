/*
 * Reads tags out of HTML or XML text by scanning forward, with no tree built. ReadTag turns a
 * position into a Tag, whose text is a view into the caller's string and so must not outlive it;
 * Attribute then searches that text for one value. Broken markup raises no error: it gives no tag,
 * a tag that runs to the end, or an empty value.
 */
#include "ebook-build/import/markup_tags.h"

namespace ebook {

namespace {

bool IsTagNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '-';
}

}  // namespace

// The tag at `at` (a "<"), its end found past quoted values; none for a "<" that starts none.
std::optional<Tag> ReadTag(std::string_view html, size_t at) {
  size_t i = at + 1;
  Tag tag;
  tag.begin = at;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const size_t name_begin = i;
  while (i < html.size() && IsTagNameChar(html[i])) ++i;
  // A comment, a doctype or a lone "<" has no name character here, so it gives no tag.
  if (i == name_begin) return std::nullopt;
  tag.name = LowerAsciiLetters(html.substr(name_begin, i - name_begin));
  char quote = 0;
  for (; i < html.size(); ++i) {
    const char c = html[i];
    // Inside quotes only the same quote mark counts, so a ">" within a value does not end the tag.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      tag.end = i + 1;
      tag.text = html.substr(at, tag.end - at);
      return tag;
    }
  }
  tag.end = html.size();
  tag.text = html.substr(at);
  return tag;
}

// The value of an attribute of a start tag, as written; empty when absent.
Bytes Attribute(std::string_view tag_text, std::string_view name) {
  // Places found in the lowered copy are used on tag_text too, so lowering must keep the length;
  // `name` must come in lower case.
  const Bytes lowered = LowerAsciiLetters(tag_text);
  size_t at = 0;
  while ((at = lowered.find(name, at)) != Bytes::npos) {
    // The blank before it keeps "href" from matching inside "data-href".
    const bool starts = at > 0 && IsBlankOrControl(lowered[at - 1]);
    size_t i = at + name.size();
    while (i < lowered.size() && IsBlankOrControl(lowered[i])) ++i;
    if (!starts || i >= lowered.size() || lowered[i] != '=') {
      at += name.size();
      continue;
    }
    ++i;
    while (i < lowered.size() && IsBlankOrControl(lowered[i])) ++i;
    if (i >= tag_text.size()) return {};
    const char quote = tag_text[i];
    if (quote == '"' || quote == '\'') {
      const size_t close = tag_text.find(quote, i + 1);
      if (close == std::string_view::npos) return {};
      return Bytes(tag_text.substr(i + 1, close - i - 1));
    }
    size_t value_end = i;
    while (value_end < tag_text.size() && !IsBlankOrControl(tag_text[value_end]) &&
           tag_text[value_end] != '>')
      ++value_end;
    return Bytes(tag_text.substr(i, value_end - i));
  }
  return {};
}

}  // namespace ebook
