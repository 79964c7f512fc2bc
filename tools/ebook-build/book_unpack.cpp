// unpack: the book folder back from a book, so that an author who lost it can build again.
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "controls/toc_stream.h"
#include "ebook-build/book_commands.h"
#include "ebook-build/book_folder.h"
#include "ebook-build/extracted_file.h"
#include "ebook-build/toc_outline.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"
#include "units/archive_format.h"
#include "units/errors.h"
#include "units/file_helpers.h"
#include "units/record_positions.h"
#include "units/record_walk.h"
#include "units/search_index_format.h"
#include "units/temp_page_folder.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

// The builder's own records and the files of the book folder they are made from; the contents
// stream is written back as an outline apart.
const std::map<std::string_view, std::string_view>& OwnRecordFiles() {
  static const std::map<std::string_view, std::string_view> files = [] {
    std::map<std::string_view, std::string_view> made{{kSettingsRecord, kSettingsFile},
                                                      {kSplashPictureRecord, kSplashPictureFile},
                                                      {kSplashSecondsRecord, kSplashSecondsFile},
                                                      {kLogoRecord, kLogoFile}};
    // Static because the map holds only views of these names; they would dangle if the array ended
    // with the function that fills the map.
    static const std::array<std::string, 10> buttons = [] {
      std::array<std::string, 10> names;
      for (size_t i = 0; i < names.size(); ++i) names[i] = "B" + std::to_string(i + 1) + ".KUVE";
      return names;
    }();
    // Pairs by index: B1.KUVE belongs to toolbar/back.bmp and B10.KUVE to toolbar/content.bmp.
    for (size_t i = 0; i < buttons.size(); ++i) made.emplace(buttons[i], kButtonFiles[i]);
    return made;
  }();
  return files;
}

// The size test comes first because the subtraction is unsigned: with a shorter name it would wrap
// round, and substr would throw.
bool EndsWithInternalExtension(std::string_view name) {
  return name.size() >= kInternalExtension.size() &&
         name.substr(name.size() - kInternalExtension.size()) == kInternalExtension;
}

// The outline for the contents stream, checked by building the stream again from it.
std::optional<Bytes> OutlineFromStream(const std::string& book, const Bytes& stream_bytes,
                                       Diagnostics& diagnostics) {
  MemoryStream stream;
  StringToStream(stream_bytes, stream);
  TocTree tree;
  const TocLoadResult loaded = LoadTree(stream, tree);
  // A problem in the stream is only a warning; whatever the tree holds after loading still goes
  // into the outline.
  if (const std::string problem = TocLoadProblem(loaded); !problem.empty()) {
    diagnostics.warning(book, std::string(kTocRecord) + ": " + problem);
  }
  WrittenOutline outline = TocTreeToOutline(tree);
  for (const std::string& problem : outline.problems) {
    diagnostics.warning(book, std::string(kOutlineFile) + " cannot say it as stored: " + problem);
  }
  // Takes the messages of the trial parse, so that they neither reach the user nor count as errors
  // of the unpacking. Only the comparison of the bytes below decides.
  Diagnostics parsed;
  const Bytes again = WriteTocStream(OutlineToTocTree(ParseTocOutline(outline.text, "", parsed)));
  if (again != stream_bytes) {
    diagnostics.warning(book, "the contents stream holds what " + std::string(kOutlineFile) +
                                  " cannot say (node fields or data of another builder): a book "
                                  "built from the folder gets a different one");
  }
  // The text is a member of a local object, which a plain return would copy, hence the explicit
  // move.
  return std::move(outline.text);
}

}  // namespace

// Sorts each record by its name: those a build makes anew are dropped, the contents stream becomes
// the outline, the builder's other records go back to their fixed files, and the rest become
// pages. A problem with one record is reported and the walk goes on; only a book or folder that
// cannot be used stops it early.
bool UnpackBook(const std::string& book, const std::string& folder, std::ostream& out,
                Diagnostics& diagnostics) {
  const size_t errors_before = diagnostics.error_count();
  std::optional<ArchiveImage> loaded = LoadBookImage(book, diagnostics);
  if (!loaded) return false;
  const ArchiveImage& image = *loaded;

  // Into a new or empty folder only: an author's files are never mixed with a book's.
  const std::optional<std::string> created = CreateOutputFolder(folder, diagnostics);
  if (!created) return false;
  const std::string& root = *created;
  std::error_code error;
  // When the folder cannot be read, the error code is set and chooses the message. Either way the
  // function ends before it has written a file.
  if (!fs::is_empty(root, error) || error) {
    diagnostics.error(folder, error ? "cannot read the folder: " + error.message()
                                    : "the folder is not empty; unpack writes into a new one");
    return false;
  }
  const std::string base = root.back() == '/' ? root : root + "/";

  // Reports its own failures, so callers may ignore the result; the error still makes the whole
  // unpacking return false. Only the count of pages uses it.
  const auto write = [&](const std::string& relative, const Bytes& bytes) {
    MakeRecordFolders(relative, base);
    const std::string path = base + relative;
    if (const int failure = WriteExtractedFile(path, bytes, true); failure != 0) {
      diagnostics.error(path, "cannot write the file: " + FileErrorText(failure));
      return false;
    }
    return true;
  };

  RecordWalk walk(image);
  WalkedRecord record;
  std::set<Bytes> seen;
  size_t pages = 0;
  size_t records = 0;
  while (walk.next(record)) {
    ++records;
    const Bytes name(record.name);
    // Entered before the other checks, so a name counts as seen even if its record turns out
    // unreadable. The test for the settings record at the end relies on this.
    if (!seen.insert(name).second) {
      diagnostics.warning(book, "a second record named '" + name +
                                    "' was left out: the viewer only ever finds the first");
      continue;
    }
    const auto where = image.locate(name);
    if (!where) {
      diagnostics.error(book, "the viewer's lookup does not find the record '" + name + "'");
      continue;
    }
    Bytes content;
    try {
      // Reads from the place just found, without a second lookup by name. A standard exception
      // costs only this record.
      image.get_record(*where, name, content);
    } catch (const std::exception& failure) {
      diagnostics.error(book, "the record '" + name + "' does not inflate: " + failure.what());
      continue;
    }
    // The list of internal records, the positions of all and the search index are made again by
    // every build.
    if (name == kInternalRecordsRecord || name == kRecordPositionsRecord ||
        name == kSearchIndexRecord)
      continue;
    // Handled apart from the table of own files because its content has to be converted, not
    // copied.
    if (name == kTocRecord) {
      if (const std::optional<Bytes> outline = OutlineFromStream(book, content, diagnostics))
        write(std::string(kOutlineFile), *outline);
      continue;
    }
    // Must come before the test for the internal extension, which would drop a builder's record
    // that bears it, although a file of the folder is made from it.
    if (const auto own = OwnRecordFiles().find(name); own != OwnRecordFiles().end()) {
      write(std::string(own->second), content);
      continue;
    }
    if (EndsWithInternalExtension(name)) {
      diagnostics.warning(
          book, "the record '" + name + "' is none the builder makes from a folder; left out");
      continue;
    }
    // Needed only for pages: the files above go to fixed paths, while here the path comes from the
    // book itself.
    if (const std::string why = WhyNotExtractable(name); !why.empty()) {
      diagnostics.error(book, "refused the record '" + name + "': " + why);
      continue;
    }
    const std::string relative = ToSlashes(name);
    // The folder's scan passes these by, so the page would not come back into a book.
    if (relative.front() == '.' || relative.find("/.") != std::string::npos) {
      // Only a warning: the page is still written below, so its content is not lost to the author.
      diagnostics.warning(
          book, "the page '" + name + "' has a name beginning with '.', which a build leaves out");
    }
    if (write(relative, content)) ++pages;
  }
  // Counts the records met, not those written, so a book whose records all fail is not called
  // empty.
  if (records == 0) diagnostics.error(book, "carries no book: no records follow the program");
  // A settings record that was met but could not be read has had its error already and does not
  // get this warning too.
  if (!seen.count(Bytes(kSettingsRecord)))
    diagnostics.warning(book, "holds no settings record, so the folder has no book.ini");
  out << pages << " pages and the book's own files written to " << folder << '\n';
  // Warnings leave the result true, so a folder that lacks some of the book's records can still
  // count as success.
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
