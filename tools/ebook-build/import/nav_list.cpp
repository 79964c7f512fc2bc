/*
 * Scans HTML for nested lists and gives their entries in document order, with no tree built.
 * FindList or FindTagWith finds a start; ReadNavList reads on from there one tag at a time and
 * sets `end`, from where a search for the next list can go on. An entry is gathered until the next
 * li or list tag and then stored, so unclosed elements need no case of their own.
 */
#include "ebook-build/import/nav_list.h"

#include "ebook-build/import/markup_tags.h"

#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline.h"

namespace ebook {

namespace {

// Passes over a comment or the inside of script and style; the position to go on from.
size_t SkipOpaque(std::string_view html, size_t at, const std::optional<Tag>& tag) {
  if (html.substr(at, 4) == "<!--") {
    const size_t close = html.find("-->", at + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (tag && !tag->closing && (tag->name == "script" || tag->name == "style")) {
    const Bytes lowered = LowerAsciiLetters(html.substr(tag->end));
    const size_t close = lowered.find("</" + tag->name);
    // Stops at the end tag itself, which the caller then reads as an ordinary tag.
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

// A plain text search, then back to the nearest "<": the quotes and spacing of `attribute_text`
// must match the page exactly.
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
    // Only tags of the first one's name are counted, so a span within a span does not end the text
    // early, and other tags may stay unclosed.
    if (tag->name == first->name) open += tag->closing ? -1 : 1;
    text += ' ';
    i = tag->end;
  }
  // Collapsed a second time because a character reference may stand for a blank.
  return CollapseBlanks(UndoCharacterReferences(CollapseBlanks(text)));
}

std::vector<NavItem> ReadNavList(std::string_view html, size_t at, size_t& end) {
  std::vector<NavItem> items;
  int lists = 0;
  bool collecting = false;
  NavItem current;
  Bytes text;
  Bytes param_caption;
  // Stores the entry being gathered, if there is one. Text after a child list is then dropped
  // until the next li.
  const auto flush = [&] {
    if (!collecting) return;
    collecting = false;
    current.caption = CollapseBlanks(
        UndoCharacterReferences(CollapseBlanks(param_caption.empty() ? text : param_caption)));
    text.clear();
    param_caption.clear();
    if (current.caption.empty() && current.href.empty()) return;
    // Where a level was skipped, as with one entry at 0 and the next at 2, the second is set to 1.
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
    // Comes before the test for no tag, since a comment gives none.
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
      // The parent is stored before its child list is read, so it stands before its children.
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
        // Capped one past the limit, so that NavContents can still see the entry as too deep.
        current.depth = std::min(lists - 1, kMaxOutlineDepth + 1);
      }
    } else if (collecting) {
      if (tag->name == "a" && !tag->closing && current.href.empty()) {
        current.href = Attribute(tag->text, "href");
      }
      // A help file's sitemap: <param name="Name" value="..."> and <param name="Local" ...>.
      if (tag->name == "param" && !tag->closing) {
        const Bytes param = LowerAsciiLetters(Attribute(tag->text, "name"));
        if (param == "name" && param_caption.empty()) param_caption = Attribute(tag->text, "value");
        if (param == "local" && current.href.empty()) current.href = Attribute(tag->text, "value");
      }
      text += ' ';
    }
  }
  flush();
  return items;
}

}  // namespace ebook
