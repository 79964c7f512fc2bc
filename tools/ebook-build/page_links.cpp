#include "ebook-build/page_links.h"

#include "ebook-build/page_reference.h"

namespace ebook {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTagNameChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view lower_prefix) {
  if (text.size() < at || text.size() - at < lower_prefix.size()) return false;
  return LowerAsciiLetters(text.substr(at, lower_prefix.size())) == lower_prefix;
}

size_t FindNoCase(std::string_view text, std::string_view lower_needle, size_t from) {
  for (size_t at = text.find('<', from); at != std::string_view::npos;
       at = text.find('<', at + 1)) {
    if (StartsWithNoCase(text, at, lower_needle)) return at;
  }
  return std::string_view::npos;
}

// Counts lines forward only, so the whole page is counted once.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  int line_at(size_t offset) {
    for (; counted_ < offset && counted_ < text_.size(); ++counted_) {
      if (text_[counted_] == '\n') ++line_;
    }
    return line_;
  }

 private:
  std::string_view text_;
  size_t counted_ = 0;
  int line_ = 1;
};

// Reads the attributes of a tag from just after its name; returns the offset after its ">".
size_t ReadAttributes(std::string_view html, size_t at, LineCounter& lines,
                      std::vector<PageLink>& links) {
  const size_t n = html.size();
  while (at < n) {
    while (at < n && (IsSpace(html[at]) || html[at] == '/')) ++at;
    if (at >= n) break;
    if (html[at] == '>') return at + 1;
    const size_t name_begin = at;
    while (at < n && !IsSpace(html[at]) && html[at] != '=' && html[at] != '>' && html[at] != '/') {
      ++at;
    }
    const Bytes name = LowerAsciiLetters(html.substr(name_begin, at - name_begin));
    size_t look = at;
    while (look < n && IsSpace(html[look])) ++look;
    if (look >= n || html[look] != '=') continue;  // an attribute without a value
    at = look + 1;
    while (at < n && IsSpace(html[at])) ++at;
    if (at >= n) break;
    size_t value_begin = at;
    size_t value_end = at;
    if (html[at] == '"' || html[at] == '\'') {
      const size_t close = html.find(html[at], at + 1);
      value_begin = at + 1;
      value_end = close == std::string_view::npos ? n : close;
      at = close == std::string_view::npos ? n : close + 1;
    } else {
      while (at < n && !IsSpace(html[at]) && html[at] != '>') ++at;
      value_end = at;
    }
    if (name == "href" || name == "src") {
      links.push_back(
          {Bytes(html.substr(value_begin, value_end - value_begin)), lines.line_at(value_begin)});
    }
  }
  return n;
}

// "\\" as "/", as the engine turns it in the path of a web address.
Bytes WithSlashes(std::string_view path) {
  Bytes out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

std::vector<PageLink> FindPageLinks(std::string_view html) {
  std::vector<PageLink> links;
  LineCounter lines(html);
  size_t at = 0;
  while (at < html.size()) {
    const size_t open = html.find('<', at);
    if (open == std::string_view::npos) break;
    if (html.substr(open, 4) == "<!--") {
      const size_t close = html.find("-->", open + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    size_t name_end = open + 1;
    while (name_end < html.size() && IsTagNameChar(html[name_end])) ++name_end;
    if (name_end == open + 1 || !IsLetter(html[open + 1])) {
      // A closing tag, a declaration or a lone "<" in the text.
      at = open + 1;
      continue;
    }
    const Bytes tag = LowerAsciiLetters(html.substr(open + 1, name_end - open - 1));
    at = ReadAttributes(html, name_end, lines, links);
    if (tag == "script" || tag == "style") {
      const size_t close = FindNoCase(html, "</" + tag, at);
      at = close == std::string_view::npos ? html.size() : close;
    }
  }
  return links;
}

ResolvedLink ResolvePageLink(std::string_view page_record_name, std::string_view target) {
  std::string_view link = TrimBlankAndControl(target);
  if (link.empty() || link.front() == '#') return {};
  if (UpperAsciiLetters(link).find("#DO#") != Bytes::npos) return {};
  std::string_view address;
  bool from_top = false;
  const size_t colon = link.find(':');
  const size_t scheme_end =
      link.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
  if (colon != std::string_view::npos && colon == scheme_end && colon > 0 && IsLetter(link[0])) {
    if (!StartsWithNoCase(link, 0, "http://ebook/")) return {};
    address = link.substr(13);
    from_top = true;
  } else if (link.substr(0, 2) == "//" || link.substr(0, 2) == "\\\\") {
    return {};  // another host
  } else {
    address = link;
  }
  const PageReference reference = SplitPageReference(address);
  const Bytes path = UndoPercentEscapes(WithSlashes(reference.path));
  if (path.empty()) return {};  // the page itself, with a query or an anchor
  if (path.front() == '/') from_top = true;

  std::vector<std::string_view> pieces;
  const Bytes page_folder = Bytes(page_record_name.substr(0, page_record_name.rfind('/') + 1));
  const Bytes joined = from_top ? path : page_folder + path;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (pieces.empty()) return {LinkKind::kOutside, {}, {}};
      pieces.pop_back();
      continue;
    }
    pieces.push_back(piece);
  }
  Bytes name;
  for (const std::string_view piece : pieces) {
    if (!name.empty()) name += '/';
    name += piece;
  }
  // A link to a folder names no record.
  if (path.back() == '/') name += '/';
  return {LinkKind::kRecord, UpperAsciiLetters(name), LookupNames(name, reference.query)};
}

}  // namespace ebook
