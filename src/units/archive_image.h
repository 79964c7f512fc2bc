#pragma once
// A book file held in memory: the program part, then the archive region. Every lookup and every
// walk looks only inside the region.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "byte_text.h"

namespace ebook {

class RecordIndex;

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
  ~ArchiveImage();
  ArchiveImage(ArchiveImage&&) noexcept;
  ArchiveImage& operator=(ArchiveImage&&) noexcept;

  bool empty() const { return file_.empty(); }
  std::string_view bytes() const { return file_; }
  size_t region_begin() const { return region_begin_; }
  std::string_view region() const { return std::string_view(file_).substr(region_begin_); }

  // The first record stored as `name` with a-z upper-cased, in image order; the end marker is
  // looked for from the record's data on. Uses the index built once per image.
  std::optional<RecordLocation> locate(std::string_view name) const;
  // The same answer by a plain search from the region's start, as the format describes it.
  std::optional<RecordLocation> locate_by_scan(std::string_view name) const;

  // Sets `data` to the record's inflated content; an absent record leaves `data` untouched. A
  // corrupt record raises EZDecompressionError, a record past the bound ERecordTooLarge, each
  // naming the record.
  void get_record(std::string_view name, Bytes& data) const;

 private:
  RecordLocation finish_location(size_t marker_offset, std::string_view upper_name) const;
  const RecordIndex& index() const;

  Bytes file_;
  size_t region_begin_ = 0;
  mutable std::unique_ptr<RecordIndex> index_;
};

}  // namespace ebook
