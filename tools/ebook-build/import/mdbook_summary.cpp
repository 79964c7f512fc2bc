/*
 * Turns the Markdown of a SUMMARY.md into outline entries, one line at a time. A heading or a
 * linked line becomes an entry; captions lose their Markdown marks and links become the names of
 * the built pages. Nesting comes from a stack of the indents of the open list levels, which
 * headings and lines outside a list empty. Lines of other forms are passed over without a message.
 */
#include "ebook-build/import/mdbook_summary.h"

#include <algorithm>

#include "controls/toc_stream.h"
#include "ebook-build/toc_outline_writer.h"

namespace ebook {

namespace {

// For "guide/README.md#use" the result is "guide/index.html#use". Without a slash, npos + 1 wraps
// to 0, so the whole page is the name. An empty page drops its fragment too, which leaves a draft
// as a heading.
Bytes HtmlPageOf(std::string_view source) {
  Bytes page(source.substr(0, source.find('#')));
  const Bytes fragment(source.find('#') == std::string_view::npos
                           ? std::string_view()
                           : source.substr(source.find('#')));
  const size_t slash = page.rfind('/');
  const std::string_view name = std::string_view(page).substr(slash + 1);
  if (name == "README.md") {
    page = page.substr(0, slash + 1) + "index.html";
  } else if (page.size() > 3 && page.substr(page.size() - 3) == ".md") {
    page = page.substr(0, page.size() - 3) + ".html";
  }
  return page.empty() ? page : page + fragment;
}

// Markdown marks that a caption does not show.
Bytes PlainCaption(std::string_view text) {
  Bytes plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      plain += text[++i];
    } else if (text[i] != '`' && text[i] != '*') {
      plain += text[i];
    }
  }
  return FitOutlineCaption(plain);
}

}  // namespace

std::vector<OutlineEntry> ReadMdBookSummary(std::string_view text) {
  std::vector<OutlineEntry> entries;
  std::vector<size_t> indents;  // of the open list levels
  bool seen_title = false;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) indent += 1;
    std::string_view body = TrimBlankAndControl(line.substr(indent));
    if (body.empty() || body.substr(0, 3) == "---" || body.substr(0, 4) == "<!--") continue;
    if (body.front() == '#') {
      const size_t words = body.find_first_not_of('#');
      const Bytes caption = words == std::string_view::npos
                                ? Bytes()
                                : PlainCaption(TrimBlankAndControl(body.substr(words)));
      // The list after a heading starts again at depth 0.
      indents.clear();
      // Only the first heading, standing before any entry, is dropped, whatever its words; later
      // ones become part titles.
      if (!seen_title && entries.empty()) {
        seen_title = true;  // "# Summary"
        continue;
      }
      if (!caption.empty()) entries.push_back({caption, "", 0, line_number});
      continue;
    }
    int depth = 0;
    if (body.front() == '-' || body.front() == '*') {
      body = TrimBlankAndControl(body.substr(1));
      while (!indents.empty() && indents.back() > indent) indents.pop_back();
      if (indents.empty() || indents.back() < indent) indents.push_back(indent);
      depth = static_cast<int>(indents.size()) - 1;
    } else {
      indents.clear();
    }
    if (body.empty() || body.front() != '[') continue;
    const size_t close = body.find("](");
    const size_t link_end = close == std::string_view::npos ? close : body.find(')', close);
    if (link_end == std::string_view::npos) continue;
    OutlineEntry entry;
    // In "[A](b.md)" `close` is 2 and `link_end` 8, so the caption is 1 character from 1 and the
    // link 4 from 4.
    entry.caption = PlainCaption(body.substr(1, close - 1));
    std::string_view link = TrimBlankAndControl(body.substr(close + 2, link_end - close - 2));
    if (link.size() >= 2 && link.front() == '<' && link.back() == '>')
      link = link.substr(1, link.size() - 2);
    entry.page = HtmlPageOf(link);
    if (entry.page.size() > kTocSlotCapacity) entry.page.clear();
    entry.depth = depth;
    entry.line = line_number;
    // An item without a link opens a level but adds no entry, so its children are raised to one
    // below the last entry.
    const int deepest = entries.empty() ? 0 : entries.back().depth + 1;
    entry.depth = std::min(entry.depth, deepest);
    if (!entry.caption.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace ebook
