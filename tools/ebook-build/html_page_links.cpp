#include "ebook-build/html_page_links.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "ebook-build/html_element_links.h"
#include "ebook-build/html_simple_scan.h"
#include "units/byte_text.h"
#include "units/errors.h"

namespace ebook {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  uint32_t code = 0;
  return Utf8SequenceAt(text, at, code);
}

// The page as UTF-8 for the parser: unchanged when it is UTF-8, else every byte that is not part
// of a UTF-8 sequence taken as the Latin-1 character of its value. Line ends stay where they were.
std::string_view AsUtf8(std::string_view page, Bytes& converted) {
  size_t at = 0;
  while (at < page.size()) {
    const size_t length = Utf8SequenceLength(page, at);
    if (length == 0) break;
    at += length;
  }
  if (at == page.size()) return page;
  converted.reserve(page.size() + page.size() / 8);
  converted.assign(page.substr(0, at));
  while (at < page.size()) {
    const size_t length = Utf8SequenceLength(page, at);
    if (length > 0) {
      converted.append(page.substr(at, length));
      at += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(page[at++]);
    converted += static_cast<char>(0xC0 | (byte >> 6));
    converted += static_cast<char>(0x80 | (byte & 0x3F));
  }
  return converted;
}

// Larger pages are stored but not parsed: the parser's tree takes several times a page's size.
constexpr size_t kMaxParsedPage = size_t{64} << 20;
// Engines cut deeper trees (at 512 levels); pages made by hand or tools stay far below.
constexpr size_t kMaxNesting = 10000;

bool IsTagLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Elements that are never open across others for long: empty ones, and those that the next of
// their kind (or their parent's end) closes.
bool NestsDeeply(std::string_view name) {
  static const std::unordered_set<std::string_view> kShallow = {
      "area",     "base",  "br",       "col",     "embed",    "hr",      "img",
      "input",    "link",  "meta",     "source",  "track",    "wbr",     "param",
      "keygen",   "frame", "p",        "li",      "dt",       "dd",      "option",
      "optgroup", "tr",    "td",       "th",      "thead",    "tbody",   "tfoot",
      "rb",       "rt",    "rtc",      "rp",      "colgroup", "caption", "html",
      "head",     "body",  "basefont", "bgsound", "image",    "isindex", "menuitem"};
  return kShallow.count(name) == 0;
}

// The deepest nesting of elements the page could reach, read from its tags as written (an end
// tag closes its element and those opened inside it); stops counting past `bound`.
size_t NestingDepth(std::string_view html, size_t bound) {
  std::vector<Bytes> open;
  std::unordered_map<Bytes, size_t> open_count;
  size_t deepest = 0;
  size_t at = 0;
  while (at < html.size() && deepest <= bound) {
    at = html.find('<', at);
    if (at == std::string_view::npos) break;
    if (html.substr(at, 4) == "<!--") {
      const size_t close = html.find("-->", at + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const bool end = at + 1 < html.size() && html[at + 1] == '/';
    size_t name_end = at + (end ? 2 : 1);
    const size_t name_begin = name_end;
    while (name_end < html.size() && IsTagLetter(html[name_end])) ++name_end;
    if (name_end == name_begin) {
      ++at;
      continue;
    }
    const Bytes name = LowerAsciiLetters(html.substr(name_begin, name_end - name_begin));
    const size_t close = html.find('>', name_end);
    at = close == std::string_view::npos ? html.size() : close + 1;
    if (end) {
      if (open_count[name] == 0) continue;
      while (!open.empty()) {
        const Bytes top = std::move(open.back());
        open.pop_back();
        --open_count[top];
        if (top == name) break;
      }
      continue;
    }
    if (name == "script" || name == "style" || name == "textarea" || name == "title" ||
        name == "xmp") {
      // Their text holds no tags.
      const size_t text_end = html.find("</", at);
      at = text_end == std::string_view::npos ? html.size() : text_end;
      continue;
    }
    if (!NestsDeeply(name)) continue;
    open.push_back(name);
    ++open_count[name];
    deepest = std::max(deepest, open.size());
  }
  return deepest;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsStyleTagAt(std::string_view html, size_t at) {
  if (html.size() - at < 7) return false;
  if (LowerAsciiLetters(html.substr(at, 6)) != "<style") return false;
  const char after = html[at + 6];
  return IsBlank(after) || after == '>' || after == '/';
}

// The page with the text between its tags cut short, for the parser, whose time grows with every
// byte: a run of text from a ">" to the next "<" becomes one "x" when it holds any character that
// is not blank (the tree is built the same for any text as for one character of it), and keeps
// its line ends, so that lines stay as they were. Runs holding a quote may lie inside an
// attribute's value, runs holding a ">" may end a comment or a section: they stay as they are,
// and so does the inside of a style element.
Bytes WithoutText(std::string_view html) {
  Bytes out;
  out.reserve(html.size() / 2);
  size_t at = 0;
  while (at < html.size()) {
    const size_t tag_begin = at;
    const size_t close = html.find('>', at);
    if (close == std::string_view::npos) {
      out.append(html.substr(at));
      break;
    }
    out.append(html.substr(at, close + 1 - at));
    at = close + 1;
    const size_t tag_open = html.rfind('<', close);
    if (tag_open != std::string_view::npos && tag_open >= tag_begin &&
        IsStyleTagAt(html, tag_open)) {
      size_t end = at;
      for (end = html.find("</", end); end != std::string_view::npos;
           end = html.find("</", end + 2)) {
        if (LowerAsciiLetters(html.substr(end + 2, 5)) == "style") break;
      }
      const size_t stop = end == std::string_view::npos ? html.size() : end;
      out.append(html.substr(at, stop - at));
      at = stop;
      continue;
    }
    size_t next = html.find('<', at);
    if (next == std::string_view::npos) next = html.size();
    const std::string_view run = html.substr(at, next - at);
    at = next;
    if (run.find_first_of("\"'>") != std::string_view::npos) {
      out.append(run);
      continue;
    }
    bool text = false;
    for (const char c : run) {
      if (!IsBlank(c)) text = true;
    }
    if (text) out += 'x';
    for (const char c : run) {
      if (c == '\n') out += '\n';
    }
  }
  return out;
}

struct OutputDeleter {
  void operator()(GumboOutput* output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};

// The element's attributes for the collector, placed in the text the parser read.
void ReadElement(const GumboElement& element, PageLinkCollector& collector,
                 std::vector<TagAttribute>& attributes) {
  attributes.clear();
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
    // An attribute without a value has no place of its value (the parser leaves it unset, and
    // gives the name as its written value): its name's place stands for it.
    const bool valueless = attribute.original_value.data == attribute.original_name.data;
    const GumboSourcePosition& place = valueless ? attribute.name_start : attribute.value_start;
    attributes.push_back(
        {attribute.name, attribute.value, static_cast<int>(place.line), place.offset});
  }
  collector.element(element.tag, element.tag_namespace == GUMBO_NAMESPACE_HTML, attributes);
}

}  // namespace

HtmlPageLinks ReadHtmlPageWithParser(std::string_view html) {
  HtmlPageLinks page;
  if (html.size() > kMaxParsedPage) {
    page.not_read = "the page is larger than " + std::to_string(kMaxParsedPage >> 20) +
                    " MB; its links are not checked";
    return page;
  }
  const Bytes tags = WithoutText(html);
  if (NestingDepth(tags, kMaxNesting) > kMaxNesting) {
    page.not_read = "the page nests its elements more than " + std::to_string(kMaxNesting) +
                    " deep; its links are not checked";
    return page;
  }
  Bytes converted;
  const std::string_view text = AsUtf8(tags, converted);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the page's faults are the engine's to mend, not ours to list
  const std::unique_ptr<GumboOutput, OutputDeleter> output(
      gumbo_parse_with_options(&options, text.data(), text.size()));
  if (!output) throw EbookError("the HTML parser ran out of memory");

  PageLinkCollector collector;
  std::vector<TagAttribute> attributes;
  // Depth first, without recursion: pages may nest elements very deeply.
  std::vector<const GumboNode*> stack{output->document};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = node->v.element;
      // Formatting elements the parser makes again (as the engine does) copy the attributes of
      // one already read.
      constexpr unsigned kCopies =
          GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
      if ((node->parse_flags & kCopies) == 0) ReadElement(element, collector, attributes);
      if (element.tag == GUMBO_TAG_STYLE) {
        for (unsigned i = 0; i < element.children.length; ++i) {
          const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
          if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE) continue;
          collector.style_text(child->v.text.text, static_cast<int>(child->v.text.start_pos.line),
                               child->v.text.start_pos.offset);
        }
        continue;
      }
      children = &element.children;
    }
    if (children == nullptr) continue;
    for (unsigned i = children->length; i > 0; --i) {
      stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
  }
  return collector.finish();
}

HtmlPageLinks ReadHtmlPage(std::string_view html) {
  if (html.size() <= kMaxParsedPage) {
    PageLinkCollector collector;
    if (ScanPlainPage(html, collector)) return collector.finish();
  }
  return ReadHtmlPageWithParser(html);
}

}  // namespace ebook
