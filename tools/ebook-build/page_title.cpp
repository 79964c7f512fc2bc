#include "ebook-build/page_title.h"

#include <cstdlib>

#include "units/byte_text.h"

namespace ebook {

namespace {

size_t FindNoCase(std::string_view text, std::string_view what, size_t from = 0) {
  const Bytes lowered = LowerAsciiLetters(text);
  return lowered.find(LowerAsciiLetters(what), from);
}

}  // namespace

Bytes UndoCharacterReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"},  {"lt", "<"},   {"gt", ">"},         {"quot", "\""},
      {"apos", "'"}, {"nbsp", " "}, {"ndash", "\u2013"}, {"mdash", "\u2014"}};
  Bytes out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    const size_t semicolon = text.find(';', amp);
    bool undone = false;
    if (semicolon != std::string_view::npos && semicolon - amp <= 10) {
      const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
      if (name.size() > 1 && name.front() == '#') {
        const bool hex = name.size() > 2 && (name[1] == 'x' || name[1] == 'X');
        const std::string digits(name.substr(hex ? 2 : 1));
        char* end = nullptr;
        const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
        if (!digits.empty() && end != nullptr && *end == '\0' && code > 0 && code < 0x110000) {
          AppendUtf8(out, static_cast<uint32_t>(code));
          undone = true;
        }
      } else {
        for (const auto& [named, replacement] : kNamed) {
          if (name == named) {
            out += replacement;
            undone = true;
            break;
          }
        }
      }
    }
    if (undone) {
      at = semicolon + 1;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

Bytes CollapseBlanks(std::string_view text) {
  Bytes out;
  bool blank = false;
  for (const char c : text) {
    if (IsBlankOrControl(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::optional<Bytes> PageTitle(std::string_view html) {
  size_t open = FindNoCase(html, "<title");
  // "<titlefoo" is another tag.
  while (open != std::string_view::npos && open + 6 < html.size() && html[open + 6] != '>' &&
         !IsBlankOrControl(html[open + 6]) && html[open + 6] != '/') {
    open = FindNoCase(html, "<title", open + 6);
  }
  if (open == std::string_view::npos) return std::nullopt;
  const size_t text_begin = html.find('>', open);
  if (text_begin == std::string_view::npos) return std::nullopt;
  const size_t close = FindNoCase(html, "</title", text_begin);
  if (close == std::string_view::npos) return std::nullopt;
  Bytes title = CollapseBlanks(
      UndoCharacterReferences(CollapseBlanks(html.substr(text_begin + 1, close - text_begin - 1))));
  if (title.empty()) return std::nullopt;
  return title;
}

}  // namespace ebook

namespace ebook {

bool IsHtmlPageName(std::string_view name) {
  const Bytes upper = UpperAsciiLetters(name);
  for (const std::string_view extension : {".HTM", ".HTML", ".XHTML"}) {
    if (upper.size() > extension.size() &&
        std::string_view(upper).substr(upper.size() - extension.size()) == extension)
      return true;
  }
  return false;
}

}  // namespace ebook
