#pragma once
// The bookmark names a page as the book does, "http://ebook/" and the page's name with its query
// and anchor, in both deliveries: a file address of an extracted page names a folder that is gone
// at the next start. A start maps the stored page onto this run's BaseURL.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

inline constexpr std::string_view kBookPagePrefix{"http://ebook/"};

// The page's name in the book (with its query and anchor) from an address as the browser
// reports it: what follows "http://ebook/" (any letter case), or, for a file address of a page
// folder ("file://" and a path holding a folder TMP<n>-<m>), what follows that folder, its
// percent escapes undone as the file address made them (but for "%23" and "%3F", which belong to
// the name). Nothing for any other address.
std::optional<std::string> BookPageOfAddress(std::string_view address);

// The bookmark's stored form of an address on screen, or nothing when it names no book page.
std::optional<std::string> StoredBookmarkOf(std::string_view address);

// The address that opens a stored bookmark in this run: BaseURL and the page, for every form a
// bookmark was stored in; any other text as it stands.
std::string BookmarkAddressIn(std::string_view base_url, std::string_view stored);

}  // namespace ebook
