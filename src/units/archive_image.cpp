#include "archive_image.h"

#include "archive_format.h"
#include "elf_extent.h"
#include "errors.h"
#include "find_bytes.h"
#include "record_index.h"
#include "zlib_inflate.h"

namespace ebook {

ArchiveImage::ArchiveImage() = default;
ArchiveImage::ArchiveImage(Bytes file) : file_(std::move(file)) {
  region_begin_ = ElfImageEnd(file_);
}
ArchiveImage::ArchiveImage(Bytes file, size_t region_begin)
    : file_(std::move(file)), region_begin_(std::min(region_begin, file_.size())) {}
ArchiveImage::~ArchiveImage() = default;
ArchiveImage::ArchiveImage(ArchiveImage&&) noexcept = default;
ArchiveImage& ArchiveImage::operator=(ArchiveImage&&) noexcept = default;

const RecordIndex& ArchiveImage::index() const {
  if (!index_) index_ = std::make_unique<RecordIndex>(region());
  return *index_;
}

RecordLocation ArchiveImage::finish_location(size_t marker_offset,
                                             std::string_view upper_name) const {
  RecordLocation where;
  where.marker_offset = marker_offset;
  where.data_begin = marker_offset + kRecordStartMarker.size() + upper_name.size() + 1;
  Bytes end_marker(kRecordEndMarker);
  end_marker += upper_name;
  const size_t end = FindBytes(file_, end_marker, where.data_begin);
  where.data_end = end == std::string_view::npos ? where.data_begin : end;
  return where;
}

std::optional<RecordLocation> ArchiveImage::locate_by_scan(std::string_view name) const {
  const Bytes upper = UpperAsciiLetters(name);
  Bytes start_marker(kRecordStartMarker);
  start_marker += upper;
  start_marker += kNameTerminator;
  const size_t hit = FindBytes(region(), start_marker);
  if (hit == std::string_view::npos) return std::nullopt;
  return finish_location(region_begin_ + hit, upper);
}

std::optional<RecordLocation> ArchiveImage::locate(std::string_view name) const {
  const Bytes upper = UpperAsciiLetters(name);
  // A name holding the terminator can only be matched across it; the index does not know such
  // names, so those few lookups search.
  if (upper.find(kNameTerminator) != Bytes::npos || !index().usable()) return locate_by_scan(name);
  const std::optional<size_t> hit = index().find(upper);
  if (!hit) return std::nullopt;
  return finish_location(region_begin_ + *hit, upper);
}

void ArchiveImage::get_record(std::string_view name, Bytes& data) const {
  const std::optional<RecordLocation> where = locate(name);
  if (!where) return;
  try {
    data = InflateZlibStream(
        std::string_view(file_).substr(where->data_begin, where->data_end - where->data_begin));
  } catch (const ERecordTooLarge&) {
    throw ERecordTooLarge(UpperAsciiLetters(name));
  } catch (const EZDecompressionError& error) {
    throw EZDecompressionError(error.what(), UpperAsciiLetters(name));
  }
}

}  // namespace ebook
