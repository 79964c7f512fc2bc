#pragma once
// Links out of the book: a web or mail address that a page would put in place of itself opens in
// the desktop's browser or mail program, and the book's page stays on screen.

#include <string_view>

namespace ebook {

// Whether the address is an "http:", "https:" or "mailto:" address (scheme in any letter case)
// that is not one of the page protocol's (http://ebook/...).
bool OpensOnTheDesktop(std::string_view address);

}  // namespace ebook
