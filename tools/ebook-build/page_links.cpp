#include "ebook-build/page_links.h"

#include "ebook-build/page_reference.h"

namespace ebook {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view lower_prefix) {
  if (text.size() < at || text.size() - at < lower_prefix.size()) return false;
  return LowerAsciiLetters(text.substr(at, lower_prefix.size())) == lower_prefix;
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
