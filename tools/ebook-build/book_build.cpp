#include "ebook-build/book_build.h"

#include <filesystem>
#include <system_error>

#include "ebook-build/atomic_file.h"
#include "ebook-build/book_archive.h"
#include "ebook-build/viewer_program.h"
#include "platform/os_files.h"
#include "units/archive_image.h"
#include "units/errors.h"
#include "units/record_walk.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBookMode = 0755;

// A book inside its own folder would be taken in as a page by the next build.
bool LiesInside(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path file = fs::weakly_canonical(fs::absolute(path, error), error);
  fs::path root = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return false;
  if (root.filename().empty()) root = root.parent_path();  // "dir/" names the same folder
  const fs::path relative = file.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// The viewer must carry no book of its own: its records would come first and hide the new ones.
void CheckViewer(const std::string& path, const Bytes& viewer, Diagnostics& diagnostics) {
  const ArchiveImage image(viewer);
  RecordWalk walk(image);
  WalkedRecord record;
  if (walk.next(record)) {
    diagnostics.error(path, "this program already carries a book; build from a plain viewer");
  }
}

// Reads the book back as the viewer will: the archive must begin where the viewer's file ends, and
// both the walk over all records and the lookup by name must find each record where it was
// written.
bool ReadsBack(const Bytes& book, size_t viewer_size, const std::vector<BookRecord>& records,
               const BookArchive& archive) {
  const ArchiveImage image(book);
  if (image.region_begin() > viewer_size) return false;
  RecordWalk walk(image);
  WalkedRecord walked;
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t offset = viewer_size + archive.record_offsets[i];
    if (!walk.next(walked) || walked.marker_offset != offset || walked.name != records[i].name) {
      return false;
    }
    const auto where = image.locate(records[i].name);
    if (!where || where->marker_offset != offset) return false;
  }
  return !walk.next(walked);
}

}  // namespace

std::string DefaultViewerPath() {
  return OwnExecutableFolder() + "/ebook";
}

bool BuildBook(const BuildOptions& options, Diagnostics& diagnostics) {
  const std::string viewer_path = options.viewer.empty() ? DefaultViewerPath() : options.viewer;
  if (LiesInside(options.output, options.folder)) {
    diagnostics.error(options.output,
                      "the book would be written inside its own folder, and the next build "
                      "would take it in as a page");
    return false;
  }
  Bytes book;
  if (!ReadWholeFile(viewer_path, book)) {
    diagnostics.error(viewer_path, "cannot read the viewer program (give it with --viewer)");
  } else if (const auto problem = ViewerProgramProblem(book)) {
    diagnostics.error(viewer_path, *problem);
  } else {
    CheckViewer(viewer_path, book, diagnostics);
  }
  const auto records = CollectBookRecords(options.folder, diagnostics);
  if (!records || diagnostics.has_errors()) return false;

  BookArchive archive;
  try {
    archive = WriteBookArchive(*records);
  } catch (const EbookError& error) {
    diagnostics.error(options.folder, error.what());
    return false;
  }
  const size_t viewer_size = book.size();
  book += archive.bytes;
  if (!ReadsBack(book, viewer_size, *records, archive)) {
    diagnostics.error(viewer_path,
                      "the viewer's program image does not end where its file ends, so its book "
                      "could not be read; use an unmodified viewer");
    return false;
  }
  try {
    WriteFileAtomically(options.output, book, kBookMode);
  } catch (const EFCreateError& error) {
    diagnostics.error(options.output, error.what());
    return false;
  }
  return true;
}

}  // namespace ebook
