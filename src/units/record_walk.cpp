#include "record_walk.h"

#include <cstring>
#include <utility>

#include "archive_format.h"
#include "byte_text.h"
#include "find_bytes.h"

namespace ebook {

namespace {
constexpr size_t kShortestTail = 10;
}

RecordWalk::RecordWalk(const ArchiveImage& image)
    : image_(image.bytes()), position_(image.region_begin()) {}

RecordWalk::RecordWalk(const ArchiveImage& image, std::vector<size_t> region_markers)
    : RecordWalk(image) {
  markers_given_ = true;
  markers_ = std::move(region_markers);
  for (size_t& marker : markers_) marker += image.region_begin();
}

bool RecordWalk::next(WalkedRecord& record) {
  if (image_.size() <= kShortestTail) return false;
  // A marker may start at most at the image's length - 11, so the search ends 7 bytes earlier
  // than the image does.
  const std::string_view searched = image_.substr(0, image_.size() - kShortestTail + 3);
  size_t hit = std::string_view::npos;
  if (!markers_given_) {
    hit = FindBytes(searched, kRecordStartMarker, position_);
  } else if (next_marker_ < markers_.size() &&
             markers_[next_marker_] + kRecordStartMarker.size() <= searched.size()) {
    hit = markers_[next_marker_++];
  }
  if (hit == std::string_view::npos) {
    position_ = image_.size();
    return false;
  }
  const size_t name_begin = hit + kRecordStartMarker.size();
  // The first 0xB6 after a name's start only moves forward, so each byte is searched once even
  // when markers crowd together without terminators.
  if (!terminator_known_ || terminator_ < name_begin) {
    const void* found =
        std::memchr(image_.data() + name_begin, kNameTerminator, image_.size() - name_begin);
    terminator_ = found ? static_cast<size_t>(static_cast<const char*>(found) - image_.data())
                        : image_.size();
    terminator_known_ = true;
  }
  const size_t name_end = terminator_;
  record.name = TrimBlankAndControl(image_.substr(name_begin, name_end - name_begin));
  record.marker_offset = hit;
  position_ = hit + 1;
  return true;
}

std::optional<Bytes> FirstPageRecordName(const ArchiveImage& image) {
  RecordWalk walk(image);
  WalkedRecord record;
  while (walk.next(record)) {
    if (!record.name.empty() && RecordExtension(record.name) != kInternalExtension) {
      return Bytes(record.name);
    }
  }
  return std::nullopt;
}

}  // namespace ebook
