#pragma once
// Building a book: a copy of the viewer program with the folder's archive appended.

#include <string>

#include "ebook-build/diagnostics.h"

namespace ebook {

struct BuildOptions {
  std::string folder;
  std::string output;
  std::string viewer;  // empty: DefaultViewerPath()
};

// The viewer that stands beside the running builder: <its folder>/ebook.
std::string DefaultViewerPath();

// Checks the folder and the viewer, then writes the book (mode 0755) through a temporary file
// beside `output`, so a failed build leaves no partial book. False when nothing was written; the
// reasons are in `diagnostics`.
bool BuildBook(const BuildOptions& options, Diagnostics& diagnostics);

}  // namespace ebook
