#pragma once
// A book file held as one view of bytes: the program part, then the archive region. Every lookup
// and every walk looks only inside the region. The bytes are either held in memory or a read-only
// mapping of the file, which costs memory only for the pages read.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "byte_text.h"
#include "zlib_inflate.h"

namespace ebook {

class FileMapping;
class RecordIndex;
class RecordPositions;

// Where a record's compressed data lies inside the image.
struct RecordLocation {
  size_t marker_offset = 0;  // the start marker's first byte
  size_t data_begin = 0;
  size_t data_end = 0;  // the end marker's first byte, or data_begin when there is no end marker
};

class ArchiveImage {
 public:
  ArchiveImage();
  // Takes the whole file; the region starts where its ELF image ends (byte 0 when not ELF).
  explicit ArchiveImage(Bytes file);
  // For files whose archive region is known (tests, the builder's own output).
  ArchiveImage(Bytes file, size_t region_begin);
  // A mapped file, its region from where its ELF image ends; `path` is the name it was mapped by.
  ArchiveImage(std::shared_ptr<const FileMapping> mapping, std::string path);
  ~ArchiveImage();
  ArchiveImage(ArchiveImage&&) noexcept;
  ArchiveImage& operator=(ArchiveImage&&) noexcept;

  bool empty() const { return bytes_.empty(); }
  std::string_view bytes() const { return bytes_; }
  size_t region_begin() const { return region_begin_; }
  std::string_view region() const { return bytes_.substr(region_begin_); }
  // The file a mapped image was made from; empty for an image held in memory.
  const std::string& mapped_path() const { return mapped_path_; }

  // The first record stored as `name` with a-z upper-cased, in image order; the end marker is
  // looked for from the record's data on. Uses the index built once per image; until it is ready
  // (see index_in_background) a look-up first searches the region's first few megabytes, where
  // books keep the records a start needs. Safe from several threads at once.
  // A book that carries the positions of all its records first is answered from them, each record
  // checked where they put it; one that is not there makes the whole book searched as follows.
  // An internal (".KUVE") name the book's list of internal records leaves out is absent, whatever
  // follows; a book without the list, or with a damaged one, is searched as described above.
  std::optional<RecordLocation> locate(std::string_view name) const;
  // Where the record whose start marker "#1!#" `upper_name` 0xB6 begins at `marker_offset` lies,
  // its end marker looked for from its data on, as `locate` gives it for that marker.
  RecordLocation location_at(size_t marker_offset, std::string_view upper_name) const {
    return finish_location(marker_offset, upper_name);
  }
  // Gives back the memory of a mapped image's pages that hold [offset, offset + size) of the
  // image; the bytes stay readable (they are read in again). Nothing for an image in memory.
  void release_pages(size_t offset, size_t size) const;
  // The same answer by a plain search from the region's start, as the format describes it, but for
  // the internal names the list leaves out, which it still finds.
  std::optional<RecordLocation> locate_by_scan(std::string_view name) const;
  // Whether the list of internal records at the region's front says `upper_name` is absent.
  bool listed_absent(std::string_view upper_name) const;

  // Sets `data` to the record's inflated content; an absent record leaves `data` untouched. A
  // corrupt record raises EZDecompressionError, a record past the bound ERecordTooLarge, each
  // naming the record.
  void get_record(std::string_view name, Bytes& data) const;
  // The same for a record already located, so that a caller that had to find it first (to tell an
  // absent record from an empty one) does not look it up twice.
  void get_record(const RecordLocation& where, std::string_view name, Bytes& data) const;
  // The record's content inflated into `room` (valid until its next use); empty when the archive
  // holds no such record. Errors as get_record's.
  std::string_view get_record_in(std::string_view name, InflateRoom& room) const;

  // Whether look-ups are answered from the positions of all records the book carries first: found
  // there, checked and never disagreeing with the book so far.
  bool positions_in_use() const;

  // Unless the book's record positions answer every look-up, starts building the index on a
  // thread of its own (its search of the region on several), so
  // that the first look-ups need not wait for it. Pages of a mapping read only for the index are
  // given back as the search passes them. Does nothing once the index exists or is being built.
  void index_in_background() const;
  // Whether the index is being built or complete (for tests and benchmarks).
  bool index_started() const;
  // Whether the index is complete (for tests and benchmarks).
  bool index_ready() const;
  // How many look-ups had to wait for the index, or build it themselves (for tests and benchmarks).
  size_t index_waits() const;

 private:
  struct IndexState;
  enum class EarlyAnswer { kFound, kAbsent, kUndecided };

  RecordLocation finish_location(size_t marker_offset, std::string_view upper_name) const;
  EarlyAnswer search_early(std::string_view start_marker, size_t& hit) const;
  const RecordIndex& index() const;
  const RecordPositions* trusted_positions() const;
  void distrust_positions() const;
  void start_background_index() const;

  // What keeps the bytes alive: the string or the mapping.
  std::shared_ptr<const void> backing_;
  std::shared_ptr<const FileMapping> mapping_;
  std::string_view bytes_;
  size_t region_begin_ = 0;
  std::string mapped_path_;
  // Destroyed first, so that a background build ends before the bytes go.
  std::unique_ptr<IndexState> index_;
};

}  // namespace ebook
