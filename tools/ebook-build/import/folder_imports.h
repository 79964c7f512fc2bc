#pragma once
// Imports of generators' HTML output folders: mdBook and Sphinx.

#include <string>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/import_target.h"

namespace ebook {

// Whether `folder` looks like an mdBook output folder (its book.js, or the generator's mark in
// index.html).
bool IsMdBookOutput(const std::string& folder);
// Whether `folder` is an mdBook source folder (book.toml); its output folder is then imported
// with SUMMARY.md as the contents.
bool IsMdBookSource(const std::string& folder);
// Whether `folder` looks like Sphinx HTML output (_static/ and searchindex.js or objects.inv).
bool IsSphinxOutput(const std::string& folder);

// The files copied and what the book says gathered: the sidebar (toc.html, the inline sidebar of
// index.html, or toc.js) gives the contents, index.html is the first page, the menu's title the
// title; the search index and the print page go into .ebookignore.
ImportedBook ImportMdBook(const std::string& folder, ImportTarget& target,
                          Diagnostics& diagnostics);

// The files copied; the master document (index.html or contents.html, whichever renders the
// larger toctree) gives the contents with their nesting, index.html is the first page; sources,
// search and the general index go into .ebookignore.
ImportedBook ImportSphinx(const std::string& folder, ImportTarget& target,
                          Diagnostics& diagnostics);

}  // namespace ebook
