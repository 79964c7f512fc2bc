#pragma once
// One walk over the archive's records in image order, for extracting and searching all pages. It
// stops at every start marker of the archive region (never in the program's bytes) and can be
// resumed between records, so a caller may interleave other work.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "archive_image.h"

namespace ebook {

struct WalkedRecord {
  std::string_view name;  // up to the next 0xB6 (or the image's end), blanks and controls trimmed
  size_t marker_offset = 0;
};

class RecordWalk {
 public:
  explicit RecordWalk(const ArchiveImage& image);
  // The same walk over the region's start markers found already (offsets in the region, in
  // order, overlaps included, as FindStartMarkers gives them), so that the search can run on
  // several threads.
  RecordWalk(const ArchiveImage& image, std::vector<size_t> region_markers);

  // The next record, or false when the walk is over. A marker in the image's last ten bytes is not
  // taken: no record fits there.
  bool next(WalkedRecord& record);

  // How far the walk has come, in bytes of the image, for progress display.
  size_t position() const { return position_; }

 private:
  std::string_view image_;
  size_t position_;
  size_t terminator_ = 0;  // first 0xB6 at or after the last name's start, or the image's end
  bool terminator_known_ = false;
  bool markers_given_ = false;
  std::vector<size_t> markers_;  // image offsets
  size_t next_marker_ = 0;
};

// The name of the first page record in image order (a name not ending in ".KUVE"); none when the
// book holds no page.
std::optional<Bytes> FirstPageRecordName(const ArchiveImage& image);

}  // namespace ebook
