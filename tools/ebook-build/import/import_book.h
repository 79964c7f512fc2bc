#pragma once
// ebook-build import: a book folder from what an author already has.

#include <ostream>
#include <string>

#include "ebook-build/diagnostics.h"

namespace ebook {

// Which kind `source` is, told by its content: an EPUB, a compiled HTML help file, an mdBook or a
// Sphinx output folder. Writes the book folder `folder` (new or empty) that builds as it is.
// Unknown or unreadable sources, and sources that are not what they seem, are errors naming what
// was expected. False when something was reported as an error.
bool ImportBook(const std::string& source, const std::string& folder, std::ostream& out,
                Diagnostics& diagnostics);

}  // namespace ebook
