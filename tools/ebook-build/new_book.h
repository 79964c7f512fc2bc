#pragma once
// ebook-build new: book.ini and toc.txt for a folder of pages, so that it builds at once.

#include <ostream>
#include <string>

#include "ebook-build/diagnostics.h"

namespace ebook {

// Writes book.ini (every setting commented, a fresh enumber, the first page's title) and
// toc.txt (the first page, then the pages its links lead to in their order, then the other pages
// by name) into `folder`. A file that exists is left as it is and said so. The first page is
// index.html, index.htm, or else the first HTML page by name. False when something failed.
bool NewBook(const std::string& folder, std::ostream& out, Diagnostics& diagnostics);

}  // namespace ebook
