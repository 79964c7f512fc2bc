#include "ebook-build/page_reference.h"

namespace ebook {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PageReference SplitPageReference(std::string_view reference) {
  PageReference split;
  const std::string_view before_anchor = reference.substr(0, reference.find('#'));
  const size_t query = before_anchor.find('?');
  split.path = Bytes(before_anchor.substr(0, query));
  if (query != std::string_view::npos) split.query = Bytes(before_anchor.substr(query + 1));
  return split;
}

Bytes UndoPercentEscapes(std::string_view text) {
  Bytes out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && text.size() - at > 2) {
      const int high = HexValue(text[at + 1]);
      const int low = HexValue(text[at + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

std::vector<Bytes> LookupNames(std::string_view name, const std::optional<Bytes>& query) {
  std::vector<Bytes> names;
  if (query) names.push_back(UpperAsciiLetters(Bytes(name) + "?" + UndoPercentEscapes(*query)));
  names.push_back(UpperAsciiLetters(name));
  return names;
}

}  // namespace ebook
