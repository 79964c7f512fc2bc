/*
 * Walks the records of a book in the order the walk yields them and writes each one that passes
 * the checks below an output folder, at the path its name gives. A record that fails a check is
 * reported and skipped, so one bad record does not stop the others. The walk supplies only the
 * name; the content comes from the image's lookup by that name.
 */
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "ebook-build/book_commands.h"
#include "ebook-build/extracted_file.h"
#include "os/os_files.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/file_helpers.h"
#include "units/record_walk.h"
#include "units/temp_page_folder.h"

namespace ebook {

namespace fs = std::filesystem;

bool ExtractBook(const std::string& book, const std::string& folder, std::ostream& out,
                 Diagnostics& diagnostics) {
  const size_t errors_before = diagnostics.error_count();
  std::optional<ArchiveImage> loaded = LoadBookImage(book, diagnostics);
  if (!loaded) return false;
  const ArchiveImage& image = *loaded;
  const std::optional<std::string> created = CreateOutputFolder(folder, diagnostics);
  if (!created) return false;
  const std::string& root = *created;
  const std::string base = root.back() == '/' ? root : root + "/";

  RecordWalk walk(image);
  WalkedRecord record;
  std::set<Bytes> seen;
  size_t written = 0;
  while (walk.next(record)) {
    const Bytes name(record.name);
    if (!IsExtractableRecordName(name)) {
      diagnostics.error(book, "refused the record '" + name +
                                  "': its name would leave the folder or names no file");
      continue;
    }
    // Content is fetched by name, so a repeat would bring the same bytes to the same path again.
    if (!seen.insert(name).second) {
      diagnostics.warning(book, "a second record named '" + name + "' was not written");
      continue;
    }
    Bytes content;
    // Asked before the content is fetched, so that a record the lookup misses gets its own
    // message.
    if (!image.locate(name)) {
      diagnostics.error(book, "the viewer's lookup does not find the record '" + name + "'");
      continue;
    }
    try {
      image.get_record(name, content);
    } catch (const EZDecompressionError& failure) {
      diagnostics.error(book, "the record '" + name + "' does not inflate: " + failure.what());
      continue;
    }
    MakeRecordFolders(name, base);
    const std::string path = base + ToSlashes(name);
    if (const int failure = WriteExtractedFile(path, content); failure == 0) {
      ++written;
    } else {
      diagnostics.error(path, "cannot write the file: " + FileErrorText(failure));
    }
  }
  out << written << " records written to " << folder << '\n';
  // Compared with the count at entry, so errors reported before this call do not count against it.
  // Repeated names only warn and leave the result true.
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
