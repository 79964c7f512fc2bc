#include "ebook-build/style_sheet_links.h"

#include "units/byte_text.h"

namespace ebook {

namespace {

bool IsCssSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// CSS reads a NUL like any code point it cannot take.
void AppendCssCodePoint(Bytes& out, uint32_t code) {
  ebook::AppendUtf8(out, code == 0 ? 0xFFFD : code);
}

// Reads the escape after a "\" at `at`; returns the offset after it.
size_t ReadEscape(std::string_view css, size_t at, Bytes& out) {
  if (at >= css.size()) return at;
  if (!IsHex(css[at])) {
    if (css[at] != '\n') out += css[at];  // "\" and a line end continue a string
    return at + 1;
  }
  uint32_t code = 0;
  size_t end = at;
  while (end < css.size() && end - at < 6 && IsHex(css[end])) {
    const char c = css[end++];
    code = code * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  AppendCssCodePoint(out, code);
  if (end < css.size() && IsCssSpace(css[end])) ++end;
  return end;
}

// A quoted string from its opening quote at `at`; returns the offset after its closing quote.
size_t ReadString(std::string_view css, size_t at, Bytes& out) {
  const char quote = css[at++];
  while (at < css.size() && css[at] != quote) {
    if (css[at] == '\n') return at;  // an unclosed string ends at its line
    if (css[at] == '\\') {
      at = ReadEscape(css, at + 1, out);
    } else {
      out += css[at++];
    }
  }
  return at < css.size() ? at + 1 : at;
}

// The address of url( ... ) from just after the "(": quoted or not.
size_t ReadUrl(std::string_view css, size_t at, Bytes& out) {
  while (at < css.size() && IsCssSpace(css[at])) ++at;
  if (at < css.size() && (css[at] == '"' || css[at] == '\'')) return ReadString(css, at, out);
  while (at < css.size() && css[at] != ')' && !IsCssSpace(css[at])) {
    if (css[at] == '\\') {
      at = ReadEscape(css, at + 1, out);
    } else {
      out += css[at++];
    }
  }
  return at;
}

bool StartsWithNoCase(std::string_view css, size_t at, std::string_view lower) {
  if (css.size() - at < lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    char c = css[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<PageLink> FindStyleSheetLinks(std::string_view css, int first_line) {
  std::vector<PageLink> links;
  int line = first_line;
  size_t counted = 0;
  const auto line_at = [&](size_t offset) {
    for (; counted < offset; ++counted) {
      if (css[counted] == '\n') ++line;
    }
    return line;
  };
  bool after_import = false;  // the next string or url() is what @import names
  size_t at = 0;
  while (at < css.size()) {
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const size_t close = css.find("*/", at + 2);
      at = close == std::string_view::npos ? css.size() : close + 2;
    } else if (c == '"' || c == '\'') {
      Bytes text;
      const size_t begin = at;
      at = ReadString(css, at, text);
      if (after_import) links.push_back({text, line_at(begin)});
      after_import = false;
    } else if (c == '\\') {
      Bytes ignored;
      at = ReadEscape(css, at + 1, ignored);
    } else if (c == '@' && StartsWithNoCase(css, at + 1, "import") &&
               (at + 7 >= css.size() || !IsNameChar(css[at + 7]))) {
      after_import = true;
      at += 7;
    } else if (IsNameChar(c)) {
      const size_t begin = at;
      while (at < css.size() && IsNameChar(css[at])) ++at;
      if (at - begin == 3 && StartsWithNoCase(css, begin, "url") && at < css.size() &&
          css[at] == '(') {
        Bytes address;
        const size_t value = at + 1;
        at = ReadUrl(css, value, address);
        links.push_back({address, line_at(value)});
      }
      after_import = false;
    } else {
      if (!IsCssSpace(c)) after_import = false;
      ++at;
    }
  }
  return links;
}

}  // namespace ebook
