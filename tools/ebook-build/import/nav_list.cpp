#include "ebook-build/import/nav_list.h"

#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline.h"

namespace ebook {

namespace {

struct Tag {
  Bytes name;  // lower-cased
  bool closing = false;
  size_t begin = 0;
  size_t end = 0;  // after ">"
  std::string_view text;
};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '-';
}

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
  while (i < html.size() && IsNameChar(html[i])) ++i;
  if (i == name_begin) return std::nullopt;
  tag.name = LowerAsciiLetters(html.substr(name_begin, i - name_begin));
  char quote = 0;
  for (; i < html.size(); ++i) {
    const char c = html[i];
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
  const Bytes lowered = LowerAsciiLetters(tag_text);
  size_t at = 0;
  while ((at = lowered.find(name, at)) != Bytes::npos) {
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

// Passes over a comment or the inside of script and style; the position to go on from.
size_t SkipOpaque(std::string_view html, size_t at, const std::optional<Tag>& tag) {
  if (html.substr(at, 4) == "<!--") {
    const size_t close = html.find("-->", at + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (tag && !tag->closing && (tag->name == "script" || tag->name == "style")) {
    const Bytes lowered = LowerAsciiLetters(html.substr(tag->end));
    const size_t close = lowered.find("</" + tag->name);
    return close == Bytes::npos ? html.size() : tag->end + close;
  }
  return at;
}

}  // namespace

size_t FindList(std::string_view html, size_t from) {
  for (size_t at = html.find('<', from); at != std::string_view::npos;
       at = html.find('<', at + 1)) {
    const std::optional<Tag> tag = ReadTag(html, at);
    if (tag && !tag->closing && (tag->name == "ol" || tag->name == "ul")) return at;
  }
  return std::string_view::npos;
}

size_t FindTagWith(std::string_view html, std::string_view attribute_text, size_t from) {
  const size_t found = html.find(attribute_text, from);
  if (found == std::string_view::npos) return found;
  const size_t open = html.rfind('<', found);
  return open == std::string_view::npos ? found : open;
}

Bytes ElementText(std::string_view html, size_t at) {
  const std::optional<Tag> first = ReadTag(html, at);
  if (!first) return {};
  Bytes text;
  int open = 1;
  size_t i = first->end;
  while (i < html.size() && open > 0) {
    if (html[i] != '<') {
      text += html[i++];
      continue;
    }
    const std::optional<Tag> tag = ReadTag(html, i);
    if (!tag) {
      text += html[i++];
      continue;
    }
    if (tag->name == first->name) open += tag->closing ? -1 : 1;
    text += ' ';
    i = tag->end;
  }
  return CollapseBlanks(UndoCharacterReferences(CollapseBlanks(text)));
}

std::vector<NavItem> ReadNavList(std::string_view html, size_t at, size_t& end) {
  std::vector<NavItem> items;
  int lists = 0;
  bool collecting = false;
  NavItem current;
  Bytes text;
  const auto flush = [&] {
    if (!collecting) return;
    collecting = false;
    current.caption = CollapseBlanks(UndoCharacterReferences(CollapseBlanks(text)));
    text.clear();
    if (current.caption.empty() && current.href.empty()) return;
    const int deepest = items.empty() ? 0 : items.back().depth + 1;
    if (current.depth > deepest) current.depth = deepest;
    items.push_back(std::move(current));
  };
  size_t i = at;
  end = html.size();
  while (i < html.size()) {
    if (html[i] != '<') {
      const size_t next = html.find('<', i);
      const size_t stop = next == std::string_view::npos ? html.size() : next;
      if (collecting) text.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    const std::optional<Tag> tag = ReadTag(html, i);
    if (const size_t skipped = SkipOpaque(html, i, tag); skipped != i) {
      i = skipped;
      continue;
    }
    if (!tag) {
      if (collecting) text += '<';
      ++i;
      continue;
    }
    i = tag->end;
    if (tag->name == "ol" || tag->name == "ul") {
      flush();
      lists += tag->closing ? -1 : 1;
      if (lists <= 0) {
        end = i;
        break;
      }
    } else if (tag->name == "li") {
      flush();
      if (!tag->closing) {
        collecting = true;
        current = NavItem();
        current.depth = std::min(lists - 1, kMaxOutlineDepth + 1);
      }
    } else if (collecting) {
      if (tag->name == "a" && !tag->closing && current.href.empty()) {
        current.href = Attribute(tag->text, "href");
      }
      text += ' ';
    }
  }
  flush();
  return items;
}

}  // namespace ebook
