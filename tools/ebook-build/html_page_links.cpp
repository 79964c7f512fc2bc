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

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `name` (lower case) stands at `at` followed by what ends a tag's name.
bool NameAt(std::string_view html, size_t at, std::string_view name) {
  if (html.size() - at <= name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = html[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  const char after = html[at + name.size()];
  return IsBlank(after) || after == '>' || after == '/';
}

// Where the start or end tag at `at` ends: its ">" as the engine's tokenizer finds it, so that a
// ">" inside a quoted value does not end it; npos when the page ends first.
size_t TagEnd(std::string_view html, size_t at) {
  enum class State { kBeforeName, kName, kAfterName, kBeforeValue, kUnquotedValue };
  size_t i = at + (html[at + 1] == '/' ? 2 : 1);
  while (i < html.size() && !IsBlank(html[i]) && html[i] != '/' && html[i] != '>') ++i;
  State state = State::kBeforeName;
  for (; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '>') return i;  // in every state, also before a value that is missing
    switch (state) {
      case State::kBeforeName:  // an "=" here begins a name
        if (!IsBlank(c) && c != '/') state = State::kName;
        break;
      case State::kName:
        if (c == '=') state = State::kBeforeValue;
        if (IsBlank(c)) state = State::kAfterName;
        if (c == '/') state = State::kBeforeName;
        break;
      case State::kAfterName:
        if (c == '=')
          state = State::kBeforeValue;
        else if (c == '/')
          state = State::kBeforeName;
        else if (!IsBlank(c))
          state = State::kName;
        break;
      case State::kBeforeValue:
        if (c == '"' || c == '\'') {
          i = html.find(c, i + 1);
          if (i == std::string_view::npos) return i;
          state = State::kBeforeName;
        } else if (!IsBlank(c)) {
          state = State::kUnquotedValue;
        }
        break;
      case State::kUnquotedValue:
        if (IsBlank(c)) state = State::kBeforeName;
        break;
    }
  }
  return std::string_view::npos;
}

// Where the markup at `at` (a "<" followed by a letter, "/", "!" or "?") ends: its last byte.
size_t MarkupEnd(std::string_view html, size_t at) {
  const char next = html[at + 1];
  if (IsAsciiLetter(next) || (next == '/' && at + 2 < html.size() && IsAsciiLetter(html[at + 2]))) {
    return TagEnd(html, at);
  }
  if (html.substr(at, 4) != "<!--") return html.find('>', at);  // a declaration, a bogus comment
  if (html.substr(at + 4, 1) == ">") return at + 4;
  if (html.substr(at + 4, 2) == "->") return at + 5;
  for (size_t dashes = html.find("--", at + 4); dashes != std::string_view::npos;
       dashes = html.find("--", dashes + 1)) {
    if (html.substr(dashes + 2, 1) == ">") return dashes + 2;
    if (html.substr(dashes + 2, 2) == "!>") return dashes + 3;
  }
  return std::string_view::npos;
}

// Elements whose text the tokenizer reads as text up to their own end tag.
bool HoldsRawText(std::string_view name) {
  static const std::unordered_set<std::string_view> kRaw = {
      "script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes", "plaintext"};
  return kRaw.count(name) != 0;
}

// Where the raw text of `name` that begins at `at` ends: at its end tag, or at the page's end.
// npos for a script whose text holds "<!--", which may hide its end tag.
size_t RawTextEnd(std::string_view html, size_t at, std::string_view name) {
  if (name == "plaintext") return html.size();
  for (size_t end = html.find("</", at); end != std::string_view::npos;
       end = html.find("</", end + 2)) {
    if (!NameAt(html, end + 2, name)) continue;
    if (name == "script" && html.substr(at, end - at).find("<!--") != std::string_view::npos) {
      return std::string_view::npos;
    }
    return end;
  }
  if (name == "script" && html.find("<!--", at) != std::string_view::npos) {
    return std::string_view::npos;
  }
  return html.size();
}

// Pages where a tag's text may be read as tags, or a raw-text tag be ignored (inside svg or
// math, a select, a frameset): given to the parser whole.
bool ParsedOtherwise(std::string_view html) {
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    for (const std::string_view name : {"svg", "math", "select", "frameset"}) {
      if (NameAt(html, at + 1, name)) return true;
    }
  }
  return false;
}

// A run of text as the parser is given it: one "x" for any text that is not blank (the tree is
// built the same for any text as for one character of it), keeping its line ends. Runs holding a
// quote or a ">" stay as they are.
void AppendRun(std::string_view run, Bytes& out) {
  if (run.find_first_of("\"'>") != std::string_view::npos) {
    out.append(run);
    return;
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

// The page with the text between its tags cut short, for the parser, whose time grows with every
// byte. Tags, comments and the text of raw-text elements (style sheets among them) stay as they
// are; lines stay where they were.
Bytes WithoutText(std::string_view html) {
  if (ParsedOtherwise(html)) return Bytes(html);
  Bytes out;
  out.reserve(html.size() / 2);
  size_t at = 0;
  while (at < html.size()) {
    size_t markup = html.find('<', at);
    while (markup != std::string_view::npos && markup + 1 < html.size()) {
      const char next = html[markup + 1];
      if (IsAsciiLetter(next) || next == '/' || next == '!' || next == '?') break;
      markup = html.find('<', markup + 1);
    }
    if (markup != std::string_view::npos && markup + 1 == html.size())
      markup = std::string_view::npos;
    AppendRun(html.substr(at, (markup == std::string_view::npos ? html.size() : markup) - at), out);
    if (markup == std::string_view::npos) break;
    const size_t close = MarkupEnd(html, markup);
    if (close == std::string_view::npos) {
      out.append(html.substr(markup));
      break;
    }
    out.append(html.substr(markup, close + 1 - markup));
    at = close + 1;
    if (!IsAsciiLetter(html[markup + 1])) continue;
    size_t name_end = markup + 1;
    while (name_end < close && !IsBlank(html[name_end]) && html[name_end] != '/') ++name_end;
    const Bytes name = LowerAsciiLetters(html.substr(markup + 1, name_end - markup - 1));
    if (!HoldsRawText(name)) continue;
    const size_t raw_end = RawTextEnd(html, at, name);
    if (raw_end == std::string_view::npos) {
      out.append(html.substr(at));
      break;
    }
    out.append(html.substr(at, raw_end - at));
    at = raw_end;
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
