#pragma once
// The viewer's own page, shown in place of a page that the book does not hold or cannot read, so
// that the reader sees which page it was, why, and a way back into the book instead of a blank
// window or the engine's error page.

#include <string>
#include <string_view>

namespace ebook {

// `name` is the record name asked for, `reason` why it cannot be shown ("it is not in the book",
// "its data cannot be inflated (data error)"), `first_page` the address of the book's first page (no link when it is
// empty or is the page asked for). Everything taken from the book or the address is escaped.
std::string UnreadablePageHtml(std::string_view name, std::string_view reason,
                               std::string_view first_page);

// Text made safe to stand in HTML, inside elements and quoted attributes alike. Control bytes are
// shown as \xNN, as in the viewer's other messages.
std::string EscapeHtml(std::string_view text);

}  // namespace ebook
