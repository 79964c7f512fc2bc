#pragma once
// Where a book keeps its bookmark in the per-user store.

#include <string>
#include <string_view>

namespace ebook {

// The store's top key, shared by every book.
inline constexpr std::string_view kBookmarkTopKey{"VORPEX eDevo"};
// The value that holds the address of the page on screen at the last close.
inline constexpr std::string_view kBookmarkValueName{"bookmark"};

// One subkey per book: the title, trimmed of blanks and control characters, followed directly by
// the book's identifier.
std::string BookmarkKeyName(std::string_view title, std::string_view enumber);
// "<top key>/<subkey>", the path the per-user store is asked for. A subkey that holds "/" or "\",
// or is "." or "..", is escaped ("%2F", "%5C", "%2E", and "%" as "%25"), so that no book can
// make the store write outside its own key.
std::string BookmarkKeyPath(std::string_view title, std::string_view enumber);

}  // namespace ebook
