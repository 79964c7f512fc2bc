#pragma once
// Import of EPUB 2 and 3 books.

#include <string>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/import_target.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/import/zip_archive.h"

namespace ebook {

// Whether the file begins as a zip file does.
bool IsZipFile(const std::string& path);

// Every file of the container under its own path (META-INF/ and mimetype left out); the OPF's
// metadata gives title and author, its spine the first page, the EPUB 3 navigation document or
// else the EPUB 2 NCX the contents (else the spine). Books with encrypted content (DRM) are
// refused; fonts that are only obfuscated are left out with a warning.
ImportedBook ImportEpub(const std::string& path, ImportTarget& target, Diagnostics& diagnostics,
                        ZipLimits limits = {});

// The entries of an NCX navMap, nested as its navPoints are.
std::vector<NavItem> ReadNcxNavMap(std::string_view ncx);

}  // namespace ebook
