#include "ebook-build/html_simple_scan.h"
#include "units/byte_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace ebook {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

bool Utf8WithoutControls(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return false;
  }
  size_t at = 0;
  const size_t n = text.size();
  while (at < n) {
    // Eight bytes at a time while they are printable ASCII, as most of a page is.
    while (n - at >= 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      const uint64_t below_blank = (word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull;
      const uint64_t del_bits = word ^ 0x7F7F7F7F7F7F7F7Full;  // zero where a byte is DEL
      const uint64_t del = (del_bits - 0x0101010101010101ull) & ~del_bits & 0x8080808080808080ull;
      if (((word & 0x8080808080808080ull) | below_blank | del) != 0) break;
      at += 8;
    }
    if (at >= n) break;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      // Control characters other than blanks the parser replaces.
      if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\f' && lead != '\r') ||
          lead == 0x7F) {
        return false;
      }
      ++at;
      continue;
    }
    uint32_t code = 0;
    const size_t length = Utf8SequenceAt(text, at, code);
    if (length == 0) return false;
    // C1 controls and noncharacters, which the parser may replace.
    if ((code >= 0x80 && code < 0xA0) || (code >= 0xFDD0 && code <= 0xFDEF) ||
        (code & 0xFFFE) == 0xFFFE) {
      return false;
    }
    at += length;
  }
  return true;
}

// Elements whose start the parser reads otherwise than as one more element in text order.
bool NeedsParser(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_ISINDEX:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_UNKNOWN:
      return true;
    default:
      return false;
  }
}

// Table parts, which the parser drops outside a table.
bool IsTablePart(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      return true;
    default:
      return false;
  }
}

// Elements whose text runs to their end tag without tags inside.
bool HasRawText(GumboTag tag) {
  return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_XMP ||
         tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES ||
         tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_TITLE;
}

class PlainScan {
 public:
  PlainScan(std::string_view html, PageLinkCollector& collector)
      : html_(html), collector_(collector) {}

  bool run() {
    if (!Utf8WithoutControls(html_)) return false;
    while (at_ < html_.size()) {
      const size_t open = html_.find('<', at_);
      if (open == std::string_view::npos) break;
      at_ = open;
      if (!markup()) return false;
    }
    return true;
  }

 private:
  int line_at(size_t offset) {
    line_ +=
        static_cast<int>(std::count(html_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                    html_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    counted_ = offset;
    return line_;
  }

  bool at_text(std::string_view text) const { return html_.substr(at_, text.size()) == text; }

  // At a "<": a comment, a declaration, an end tag or a start tag; false for what needs the
  // parser.
  bool markup() {
    const size_t n = html_.size();
    if (at_text("<!--")) {
      // "<!-->", "<!--->" and "--!>" end comments early; left to the parser.
      if (at_text("<!-->") || at_text("<!--->")) return false;
      const size_t end = html_.find("-->", at_ + 4);
      if (end == std::string_view::npos) return false;
      if (html_.substr(at_ + 4, end - at_ - 4).find("--!>") != std::string_view::npos) {
        return false;
      }
      at_ = end + 3;
      return true;
    }
    if (at_text("<!") || at_text("<?")) {
      // A doctype or a bogus comment, to the next ">".
      const size_t end = html_.find('>', at_);
      if (end == std::string_view::npos) return false;
      at_ = end + 1;
      return true;
    }
    const bool end_tag = at_text("</");
    const size_t name_begin = at_ + (end_tag ? 2 : 1);
    if (name_begin >= n || !IsAsciiLetter(html_[name_begin])) {
      if (!end_tag) {
        ++at_;  // a "<" in the text
        return true;
      }
      return false;  // "</>" and bogus comments from "</"
    }
    size_t name_end = name_begin;
    while (name_end < n && !IsSpace(html_[name_end]) && html_[name_end] != '/' &&
           html_[name_end] != '>') {
      ++name_end;
    }
    std::array<char, 16> lower{};
    const size_t length = name_end - name_begin;
    if (length >= lower.size()) return false;  // no element the scan knows is this long
    for (size_t i = 0; i < length; ++i) lower[i] = Lower(html_[name_begin + i]);
    const GumboTag tag = gumbo_tagn_enum(lower.data(), static_cast<unsigned>(length));
    at_ = name_end;
    attributes_.clear();
    if (!read_attributes()) return false;
    if (end_tag) return close(tag);
    return open(tag);
  }

  // From after the tag's name to after its ">".
  bool read_attributes() {
    const size_t n = html_.size();
    for (;;) {
      while (at_ < n && (IsSpace(html_[at_]) || html_[at_] == '/')) ++at_;
      if (at_ >= n) return false;  // a page cut inside a tag: the parser drops the tag
      if (html_[at_] == '>') {
        ++at_;
        return true;
      }
      const size_t name_begin = at_;
      while (at_ < n && !IsSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>' &&
             html_[at_] != '=') {
        const char c = html_[at_];
        if (c == '"' || c == '\'' || c == '<') return false;
        ++at_;
      }
      if (at_ == name_begin) return false;  // "=" first
      // Names are compared in lower case; the views stay valid, as the storage never grows.
      if (attributes_.size() == names_.size()) return false;
      std::string& lowered = names_[attributes_.size()];
      lowered.assign(html_.substr(name_begin, at_ - name_begin));
      for (char& c : lowered) c = Lower(c);
      const std::string_view name = lowered;
      size_t look = at_;
      while (look < n && IsSpace(html_[look])) ++look;
      std::string_view value;
      size_t value_begin = look;
      if (look < n && html_[look] == '=') {
        at_ = look + 1;
        while (at_ < n && IsSpace(html_[at_])) ++at_;
        if (at_ >= n) return false;
        const char quote = html_[at_];
        if (quote == '"' || quote == '\'') {
          const size_t close = html_.find(quote, at_ + 1);
          if (close == std::string_view::npos) return false;
          value_begin = at_ + 1;
          value = html_.substr(value_begin, close - value_begin);
          at_ = close + 1;
          // A quoted value must be followed by a blank, "/" or ">".
          if (at_ < n && !IsSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>') {
            return false;
          }
        } else if (quote == '>') {
          return false;  // "name=>": a value left empty
        } else {
          value_begin = at_;
          while (at_ < n && !IsSpace(html_[at_]) && html_[at_] != '>') {
            const char c = html_[at_];
            if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') return false;
            ++at_;
          }
          value = html_.substr(value_begin, at_ - value_begin);
        }
        // Character references and line ends are the parser's to read.
        if (value.find_first_of("&\r\n") != std::string_view::npos) return false;
      } else {
        at_ = look;
        value_begin = name_begin;
      }
      bool repeated = false;
      for (const TagAttribute& earlier : attributes_) repeated = repeated || earlier.name == name;
      // The parser keeps the first of a repeated attribute.
      if (!repeated) attributes_.push_back({name, value, line_at(value_begin), value_begin});
    }
  }

  bool close(GumboTag tag) {
    if (tag == GUMBO_TAG_TABLE && tables_ > 0) --tables_;
    if (tag == GUMBO_TAG_FORM) form_open_ = false;
    return true;
  }

  bool open(GumboTag tag) {
    if (NeedsParser(tag)) return false;
    if (tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY) {
      // A second one is merged into the first or dropped.
      const size_t index = tag == GUMBO_TAG_HTML ? 0 : tag == GUMBO_TAG_HEAD ? 1 : 2;
      if (seen_[index]) return false;
      seen_[index] = true;
      if (tag == GUMBO_TAG_HEAD && !attributes_.empty()) return false;
    }
    if (IsTablePart(tag) && tables_ == 0) return false;
    if (tag == GUMBO_TAG_TABLE) {
      // A table directly in a table closes the first; which one is open is the parser's to say.
      if (tables_ > 0) return false;
      ++tables_;
    }
    if (tag == GUMBO_TAG_FORM) {
      if (form_open_) return false;  // a form inside a form is dropped
      form_open_ = true;
    }
    collector_.element(tag, true, attributes_);
    if (HasRawText(tag)) return raw_text(tag);
    return true;
  }

  // From after the start tag to the end tag: its text, read as a style sheet for a style element.
  bool raw_text(GumboTag tag) {
    const std::string_view name = gumbo_normalized_tagname(tag);
    const size_t n = html_.size();
    size_t end = at_;
    for (;;) {
      end = html_.find("</", end);
      if (end == std::string_view::npos) return false;
      size_t i = 0;
      while (i < name.size() && end + 2 + i < n && Lower(html_[end + 2 + i]) == name[i]) ++i;
      const size_t after = end + 2 + name.size();
      if (i == name.size() && after < n &&
          (IsSpace(html_[after]) || html_[after] == '/' || html_[after] == '>')) {
        break;
      }
      end += 2;
    }
    const std::string_view text = html_.substr(at_, end - at_);
    // Scripts that hold "<!--" may hide their end tag; left to the parser.
    if (tag == GUMBO_TAG_SCRIPT && text.find("<!--") != std::string_view::npos) return false;
    if (tag == GUMBO_TAG_STYLE && !text.empty()) collector_.style_text(text, line_at(at_), at_);
    at_ = end;
    return true;
  }

  std::string_view html_;
  PageLinkCollector& collector_;
  size_t at_ = 0;
  size_t counted_ = 0;
  int line_ = 1;
  std::vector<TagAttribute> attributes_;
  std::array<std::string, 64> names_;  // of the tag being read; more attributes need the parser
  size_t tables_ = 0;
  bool form_open_ = false;
  std::array<bool, 3> seen_{};
};

}  // namespace

bool ScanPlainPage(std::string_view html, PageLinkCollector& collector) {
  return PlainScan(html, collector).run();
}

}  // namespace ebook
