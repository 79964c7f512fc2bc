/*
 * Turns a link as written in a source document into a path from the top of the book folder.
 * ResolveHref rejects links that leave the book, splits off fragment and query, undoes escapes,
 * and then applies "." and ".." piece by piece. HrefReference joins the result again for a
 * contents entry.
 */
#include "ebook-build/import/href_path.h"

#include <vector>

namespace ebook {

namespace {

// A scheme starts with a letter and ends at the first colon, so "mailto:x" has one, while "a/b:c"
// has none because of the slash.
bool HasScheme(std::string_view href) {
  const size_t colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = href[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

}  // namespace

std::optional<HrefPath> ResolveHref(std::string_view document_path, std::string_view href) {
  href = TrimBlankAndControl(href);
  if (HasScheme(href) || href.substr(0, 2) == "//") return std::nullopt;
  HrefPath resolved;
  const size_t hash = href.find('#');
  if (hash != std::string_view::npos) {
    resolved.fragment = Bytes(href.substr(hash + 1));
    href = href.substr(0, hash);
  }
  // The fragment is cut first since it may itself contain a "?". Escapes are undone only after
  // both cuts, so "%23" or "%3F" stays part of the file name.
  href = href.substr(0, href.find('?'));
  // Controls belong to no file name or anchor a contents entry can carry.
  for (const char c : resolved.fragment)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return std::nullopt;
  const Bytes path = UndoPercentEscapes(href);
  if (path.empty()) {
    if (hash == std::string_view::npos) return std::nullopt;
    resolved.path = Bytes(document_path);
    return resolved;
  }
  std::vector<std::string_view> pieces;
  Bytes joined;
  // From "a/b.html", "../c.html" is joined to "a/../c.html" and ends as "c.html"; a leading slash
  // starts at the folder's top instead.
  if (path.front() != '/') {
    const size_t slash = document_path.rfind('/');
    if (slash != std::string_view::npos) joined = Bytes(document_path.substr(0, slash + 1));
  }
  joined += path;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (pieces.empty()) return std::nullopt;
      pieces.pop_back();
      continue;
    }
    pieces.push_back(piece);
  }
  if (pieces.empty()) return std::nullopt;
  for (const std::string_view piece : pieces) {
    // Checked after the escapes are undone, as "%0A" turns into a control only then.
    for (const char c : piece)
      if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return std::nullopt;
    if (!resolved.path.empty()) resolved.path += '/';
    resolved.path += piece;
  }
  return resolved;
}

Bytes HrefReference(const HrefPath& href) {
  return href.fragment.empty() ? href.path : href.path + "#" + href.fragment;
}

}  // namespace ebook
