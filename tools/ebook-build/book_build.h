#pragma once
// Building a book: a copy of the viewer program with the folder's archive appended.

#include <cstddef>
#include <functional>
#include <string>

#include "ebook-build/build_progress.h"
#include "ebook-build/diagnostics.h"
#include "ebook-build/portable_program.h"

namespace ebook {

// The output that names standard output: the book goes to `BuildOptions::output_fd`.
inline constexpr const char* kStandardOutputName = "-";

struct BuildOptions {
  std::string folder;
  std::string output;  // a file, or kStandardOutputName
  std::string viewer;  // empty: DefaultViewerPath()
  // A portable book: the launcher (empty: the one beside the viewer) with the viewer's runtime
  // in front of the archive, instead of the viewer.
  bool portable = false;
  std::string launcher = {};
  // Where "-" writes the book; never a terminal.
  int output_fd = 1;
  // A build that gave any warning writes nothing, as one with errors.
  bool warnings_as_errors = false;
};

// How messages and the summary name the output: the path, or "standard output" for "-".
std::string OutputShownName(const std::string& output);

// The viewer found from the running builder's own place (viewer_location.h): installed in
// <prefix>/libexec/ebook/, or beside it in a build folder.
std::string DefaultViewerPath();

// How the work is spread: the book's bytes are the same for any of these.
struct BuildWork {
  unsigned threads = 0;  // deflating threads; 0: one per core
  size_t budget = 0;     // bytes of content read and not yet written; 0: the builder's own bound
  std::function<void(const BuildProgress&)> progress;  // called as records are written
  PortableSummary* portable = nullptr;                 // filled by a portable build
  std::string piece_cache;  // where packed runtime pieces are kept; empty: nowhere
};

// Checks the folder and the viewer, then writes the book (mode 0755) through a temporary file
// beside `output`, so a failed build leaves no partial book. `output` must be a regular file or a
// new name, and none of the files the build reads or runs (output_target.h); a book for standard
// output is made in a temporary file of $TMPDIR and copied there once it reads back. Records are
// read, deflated and written a few at a time, and the book is read back from that file before it
// takes the place of `output`. False when nothing was written; the reasons are in `diagnostics`.
bool BuildBook(const BuildOptions& options, Diagnostics& diagnostics, const BuildWork& work = {});

}  // namespace ebook
