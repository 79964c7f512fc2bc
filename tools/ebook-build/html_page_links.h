#pragma once
// What a book's HTML page links to and which places in it a link may name, read with an HTML5
// parser as the engine reads the page: character references are decoded, comments, scripts and
// attributes that are no links are passed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/page_links.h"
#include "units/byte_text.h"

namespace ebook {

struct HtmlPageLinks {
  // Every link, in page order: href and src of any element, srcset candidates, a video's poster,
  // an object's data, the background of body and table cells, and the url()s and @imports of
  // style attributes and <style> elements. The <base> element's own href is not among them.
  std::vector<PageLink> links;
  std::optional<PageLink> base;  // the first <base> with an href: relative links start there
  std::vector<Bytes> anchors;    // every id, and the name of every <a>, decoded
  // Why the page was not read, empty when it was: pages past a size, and pages that nest
  // elements deeper than any page needs, whose parse would take time growing with the square of
  // their depth.
  std::string not_read;
};

// Bytes that are not UTF-8 are read as Latin-1 characters, as the engine reads a page that
// declares no encoding. The lines are those of the page's text.
// Plain pages are read by a quick scan that gives what the parser gives (html_simple_scan.h).
HtmlPageLinks ReadHtmlPage(std::string_view html);

// The same, always with the parser.
HtmlPageLinks ReadHtmlPageWithParser(std::string_view html);

}  // namespace ebook
