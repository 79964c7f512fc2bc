/*
 * Checks a finished book by reading it through the image's own lookup. VerifyBook walks the
 * records, asks the lookup for each name and inflates what it finds; the names gathered on the way
 * then decide which whole-book checks run on the settings, contents, positions and search index,
 * and the runtime comes last. Findings go to the caller's Diagnostics, and the result is whether
 * its error count grew, so warnings alone leave a book ok. Inflation failures arrive as
 * EZDecompressionError and are caught close to the call, so that one damaged record does not end
 * the check.
 */
#include <set>

#include "controls/toc_stream.h"
#include "ebook-build/book_checks.h"
#include "ebook-build/book_commands.h"
#include "runtime/elf_section.h"
#include "runtime/pack_check.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "units/archive_format.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/find_bytes.h"
#include "units/memory_stream.h"
#include "units/record_positions.h"
#include "units/record_walk.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/temp_page_folder.h"
#include "units/zlib_inflate.h"

namespace ebook {

namespace {

// Whether the record at `marker_offset` is stored exactly under `name` as a lookup asks for it
// (it is not when its stored name had blanks around it or lower-case letters).
bool StoredAt(const ArchiveImage& image, size_t marker_offset, const Bytes& name) {
  const Bytes start_marker = Bytes(kRecordStartMarker) + UpperAsciiLetters(name) + kNameTerminator;
  return image.bytes().substr(marker_offset, start_marker.size()) == start_marker;
}

// A second record of a name is never read by the viewer, but it must still be sound: inflate it
// as a lookup that started at its own marker would.
void InflateRecordAt(const ArchiveImage& image, size_t marker_offset, const Bytes& name) {
  const std::string_view bytes = image.bytes();
  const Bytes upper = UpperAsciiLetters(name);
  // The 1 steps over the terminator after the name. Upper-casing keeps the length, and StoredAt
  // has already matched these same bytes at this marker, so the sum lands on the first byte of
  // data.
  const size_t data_begin = marker_offset + kRecordStartMarker.size() + upper.size() + 1;
  const size_t end = FindBytes(bytes, Bytes(kRecordEndMarker) + upper, data_begin);
  // Without an end marker the data counts as empty, rather than running on into whatever follows.
  const size_t data_end = end == std::string_view::npos ? data_begin : end;
  InflateZlibStream(bytes.substr(data_begin, data_end - data_begin));
}

// Warns about contents entries whose page is not among `names`. A contents record that does not
// inflate throws out of here to VerifyBook.
void CheckTocPages(const std::string& book, const ArchiveImage& image, const std::set<Bytes>& names,
                   Diagnostics& diagnostics) {
  Bytes stream_bytes;
  image.get_record(kTocRecord, stream_bytes);
  MemoryStream stream;
  StringToStream(stream_bytes, stream);
  TocTree tree;
  LoadTree(stream, tree);
  // An explicit stack instead of recursion, so a deeply nested tree costs heap and not call stack.
  // It is popped from the back, so siblings are visited last first and the warnings come in that
  // order. The pointers are borrowed from `tree`, which outlives them.
  std::vector<const TocNode*> pending;
  for (const auto& node : tree.top_level) pending.push_back(node.get());
  while (!pending.empty()) {
    const TocNode* node = pending.back();
    pending.pop_back();
    for (const auto& child : node->children) pending.push_back(child.get());
    const std::optional<Bytes> page = TocPageName(node->data);
    if (!page) continue;
    // Only the comparison uses the trimmed name; the warning quotes it as stored.
    if (!NamesPage(names, TrimBlankAndControl(*page))) {
      diagnostics.warning(book, "the table of contents entry '" + node->caption +
                                    "' names the page '" + *page + "', which is not in the book");
    }
  }
}

// A portable book's runtime: every piece as the first start will unpack it.
void CheckRuntime(const std::string& book, const ArchiveImage& image, std::ostream& out,
                  Diagnostics& diagnostics) {
  // Only the bytes before the records are searched, so nothing inside a record can pass for the
  // section.
  const auto section =
      FindElfSection(image.bytes().substr(0, image.region_begin()), kRuntimeSectionName);
  // A book without the section is not portable, which is no fault and prints nothing.
  if (!section) return;
  try {
    const RuntimePack pack = ReadRuntimePack(*section);
    if (const auto problem = RuntimePackProblem(pack)) {
      diagnostics.error(book, "the book's runtime is damaged: " + *problem);
      return;
    }
    // The shift by 20 gives whole units of 1048576 bytes, rounded down: 5767168 bytes (5.5 units)
    // print as 5.
    out << book << ": portable, runtime " << pack.hash.substr(0, 16) << " of "
        << pack.manifest.files.size() << " files, " << (RuntimeBytes(pack.manifest) >> 20)
        << " MB, ok\n";
  } catch (const RuntimePackError& error) {
    diagnostics.error(book, std::string("the book's runtime cannot be read: ") + error.what());
  }
}

}  // namespace

bool VerifyBook(const std::string& book, std::ostream& out, Diagnostics& diagnostics) {
  // The diagnostics may already hold errors from before this call, so the verdict compares counts
  // instead of asking whether there are any.
  const size_t errors_before = diagnostics.error_count();
  std::optional<ArchiveImage> loaded = LoadBookImage(book, diagnostics);
  if (!loaded) return false;
  const ArchiveImage& image = *loaded;
  RecordWalk walk(image);
  WalkedRecord record;
  std::set<Bytes> names;
  size_t count = 0;
  while (walk.next(record)) {
    ++count;
    const Bytes name(record.name);
    const auto where = image.locate(name);
    try {
      // Finding some record of this name is not enough: the lookup must land on the very record
      // the walk stands at.
      bool found = where && where->marker_offset == record.marker_offset;
      if (found) {
        Bytes content;
        // Inflated only to see whether it throws; the content is dropped.
        image.get_record(name, content);
      } else if (where && where->marker_offset < record.marker_offset &&
                 StoredAt(image, record.marker_offset, name)) {
        found = true;
        diagnostics.warning(
            book, "a second record named '" + name + "'; the viewer reads only the first one");
        InflateRecordAt(image, record.marker_offset, name);
      }
      // The `continue` keeps an unreachable name out of `names`, so the later checks treat that
      // record as absent. One that was found but does not inflate is still inserted.
      if (!found) {
        diagnostics.error(book, "the viewer's lookup does not find the record '" + name + "'");
        continue;
      }
    } catch (const EZDecompressionError& error) {
      diagnostics.error(book, "the record '" + name + "' does not inflate: " + error.what());
    }
    if (RecordExtension(name) != kInternalExtension && !IsExtractableRecordName(name)) {
      diagnostics.warning(book, "the viewer will not extract the record '" + name +
                                    "': its name leads outside the page folder");
    }
    names.insert(name);
  }
  // `count` includes records that failed their checks, so zero means that the walk met none at
  // all.
  if (count == 0) {
    diagnostics.error(book, "carries no book: no records follow the program");
    return false;
  }
  if (names.count(Bytes(kSettingsRecord)) == 0) {
    diagnostics.error(book, "the settings record XSE1.KUVE is missing");
  }
  if (names.count(Bytes(kTocRecord)) > 0) {
    try {
      CheckTocPages(book, image, names, diagnostics);
    } catch (const EZDecompressionError&) {
      // Already reported with the record above.
    }
  }
  // A warning and not an error, because the records can still be found by searching.
  if (names.count(Bytes(kRecordPositionsRecord)) > 0 && !image.positions_in_use()) {
    diagnostics.warning(book, "the positions of the records (" + Bytes(kRecordPositionsRecord) +
                                  ") do not match the book; the viewer searches it instead");
  }
  if (names.count(Bytes(kSearchIndexRecord)) > 0 && !SearchIndex::Open(image)) {
    // An empty one stands for no index: the book was too small to be worth one.
    Bytes content;
    try {
      image.get_record(kSearchIndexRecord, content);
    } catch (const EZDecompressionError&) {
      // Already reported with the record above.
    }
    if (!content.empty())
      diagnostics.warning(book, "the search index (" + Bytes(kSearchIndexRecord) +
                                    ") does not match the book; the viewer reads every page");
  }
  CheckRuntime(book, image, out, diagnostics);
  // Taken after CheckRuntime, so that runtime errors count towards the verdict too.
  const bool ok = diagnostics.error_count() == errors_before;
  out << book << ": " << count << " records, " << (ok ? "ok" : "faulty") << '\n';
  return ok;
}

}  // namespace ebook
