/*
 * Carries a page's address from one run to the next. StoredBookmarkOf cuts the address on screen
 * down to the page's name and stores it behind a fixed prefix; BookmarkAddressIn cuts the stored
 * text in the same way and puts the current base address before it. Both rest on
 * BookPageOfAddress, which knows the two forms an address of a book page can have.
 */
#include "viewer/rules/bookmark_page.h"

#include <cstddef>

namespace ebook {
namespace {

constexpr std::string_view kFileScheme{"file://"};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where the name after "TMP<digits>-<digits>/" begins in `path`, or npos.
size_t AfterPageFolder(std::string_view path) {
  // In "/TMP12-3/a.htm" the digits end at 6 and 8, and 9 is returned, where "a.htm" begins. A
  // folder that breaks the pattern sends the search on to the next "/TMP"; the first one that fits
  // wins.
  for (size_t at = path.find("/TMP"); at != std::string_view::npos;
       at = path.find("/TMP", at + 1)) {
    size_t i = at + 4;
    const size_t first_digits = i;
    while (i < path.size() && IsDigit(path[i])) ++i;
    if (i == first_digits || i >= path.size() || path[i] != '-') continue;
    const size_t second_digits = ++i;
    while (i < path.size() && IsDigit(path[i])) ++i;
    if (i == second_digits || i >= path.size() || path[i] != '/') continue;
    return i + 1;
  }
  return std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%23" and "%3F" stay: undone, they would begin an anchor or a query (or a command link) that
// the name did not have.
std::string WithoutPercentEscapes(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands. Each escape is undone once:
    // "%2541" becomes "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      const char byte = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (byte != '#' && byte != '?') {
        plain += byte;
        i += 2;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

}  // namespace

std::optional<std::string> BookPageOfAddress(std::string_view address) {
  if (StartsWithIgnoringCase(address, kBookPagePrefix))
    return std::string(address.substr(kBookPagePrefix.size()));
  if (!StartsWithIgnoringCase(address, kFileScheme)) return std::nullopt;
  const std::string_view path = address.substr(kFileScheme.size());
  // The folder is looked for in the path alone: a query or an anchor may hold anything.
  const size_t path_end = path.find_first_of("?#");
  // Without a query or anchor `path_end` is npos and the whole path is searched. The piece starts
  // at 0, so the place found in it also holds in `path`, from which the query and anchor are then
  // taken along.
  const size_t name = AfterPageFolder(path.substr(0, path_end));
  if (name == std::string_view::npos) return std::nullopt;
  return WithoutPercentEscapes(path.substr(name));
}

std::optional<std::string> StoredBookmarkOf(std::string_view address) {
  const std::optional<std::string> page = BookPageOfAddress(address);
  // An address that ends right after the prefix or the page folder names no page and is not
  // stored.
  if (!page || page->empty()) return std::nullopt;
  return std::string(kBookPagePrefix) + *page;
}

std::string BookmarkAddressIn(std::string_view base_url, std::string_view stored) {
  const std::optional<std::string> page = BookPageOfAddress(stored);
  if (!page) return std::string(stored);
  // The two are joined with nothing between them, so `base_url` must bring its own closing "/".
  return std::string(base_url) + *page;
}

}  // namespace ebook
