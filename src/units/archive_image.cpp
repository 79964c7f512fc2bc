#include "archive_image.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "archive_format.h"
#include "elf_extent.h"
#include "errors.h"
#include "find_bytes.h"
#include "marker_scan.h"
#include "os/file_mapping.h"
#include "record_index.h"
#include "record_positions.h"
#include "zlib_inflate.h"

namespace ebook {

namespace {

// Until the index is ready, look-ups search this much of the region themselves: the builder puts
// the settings, contents, splash and toolbar records first. Searched in steps, so that a look-up
// takes the index as soon as it is there.
constexpr size_t kEarlySearchBytes = size_t{4} << 20;
constexpr size_t kEarlySearchStep = size_t{256} << 10;

// The list of internal records is trusted only where the builder puts it, and read with tight
// bounds: a hostile list can make internal look-ups say "absent", never cost more than this.
constexpr size_t kMaxInternalListStored = size_t{64} << 10;
constexpr size_t kMaxInternalListContent = size_t{64} << 10;

// The internal names listed by the record kInternalRecordsRecord among the region's first
// kEarlySearchBytes, sorted; none when there is no such record there or it cannot be read whole.
std::optional<std::vector<Bytes>> ReadInternalList(std::string_view region) {
  Bytes start(kRecordStartMarker);
  start += kInternalRecordsRecord;
  start += kNameTerminator;
  const std::string_view front = region.substr(0, std::min(region.size(), kEarlySearchBytes));
  const size_t hit = FindBytes(front, start);
  if (hit == std::string_view::npos) return std::nullopt;
  const size_t data_begin = hit + start.size();
  Bytes end(kRecordEndMarker);
  end += kInternalRecordsRecord;
  const std::string_view window = region.substr(
      data_begin, std::min(region.size() - data_begin, kMaxInternalListStored + end.size()));
  const size_t data_end = FindBytes(window, end);
  if (data_end == std::string_view::npos) return std::nullopt;
  Bytes content;
  try {
    content = InflateZlibStream(window.substr(0, data_end), kMaxInternalListContent);
  } catch (const EbookError&) {
    // A damaged list says nothing: the look-ups search as in a book without one.
    return std::nullopt;
  }
  std::vector<Bytes> names;
  size_t from = 0;
  while (from < content.size()) {
    size_t line_end = content.find('\n', from);
    if (line_end == Bytes::npos) line_end = content.size();
    if (line_end > from) names.push_back(UpperAsciiLetters(content.substr(from, line_end - from)));
    from = line_end + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The region's index; none when `stop` ended the search. Pages of a mapping are given back as the
// search passes them: none of them is needed again for the index.
std::unique_ptr<const RecordIndex> BuildIndex(std::string_view region, size_t region_begin,
                                              const std::shared_ptr<const FileMapping>& mapping,
                                              const std::atomic<bool>& stop) {
  std::function<void(size_t, size_t)> release;
  if (mapping) {
    release = [&mapping, region_begin](size_t offset, size_t size) {
      mapping->ReleasePages(region_begin + offset, size);
    };
  }
  MarkerScanOptions options;
  options.stop = &stop;
  options.piece_done = release;
  const auto markers = FindStartMarkers(region, RecordIndex::MaxMarkers(region.size()), options);
  if (!markers && stop) return nullptr;
  // The names are read again, a few bytes every record, which maps whole pages back in.
  auto index = std::make_unique<const RecordIndex>(region, markers, release);
  if (release) release(0, region.size());
  return index;
}

}  // namespace

// The index, built once, by the first look-up that needs it or by a thread of its own.
struct ArchiveImage::IndexState {
  std::mutex mutex;
  std::condition_variable built;
  std::unique_ptr<const RecordIndex> index;
  std::atomic<const RecordIndex*> ready{nullptr};
  bool building = false;
  std::atomic<bool> in_background{false};
  std::atomic<bool> stop{false};
  std::atomic<size_t> waits{0};
  std::thread background;
  std::once_flag internal_list_read;
  std::optional<std::vector<Bytes>> internal_list;
  std::once_flag positions_read;
  std::optional<RecordPositions> positions;
  // Set once a listed record is not where the positions say: from then on the whole book is
  // searched as if it had none.
  std::atomic<bool> positions_distrusted{false};

  ~IndexState() {
    stop = true;
    if (background.joinable()) background.join();
  }

  void publish(std::unique_ptr<const RecordIndex> built_index) {
    const std::lock_guard<std::mutex> lock(mutex);
    index = std::move(built_index);
    ready.store(index.get(), std::memory_order_release);
    building = false;
    built.notify_all();
  }
};

ArchiveImage::ArchiveImage() : index_(std::make_unique<IndexState>()) {}

ArchiveImage::ArchiveImage(Bytes file) : ArchiveImage(std::move(file), 0) {
  region_begin_ = ElfImageEnd(bytes_);
}

ArchiveImage::ArchiveImage(Bytes file, size_t region_begin) : ArchiveImage() {
  auto held = std::make_shared<const Bytes>(std::move(file));
  bytes_ = *held;
  backing_ = std::move(held);
  region_begin_ = std::min(region_begin, bytes_.size());
}

ArchiveImage::ArchiveImage(std::shared_ptr<const FileMapping> mapping, std::string path)
    : ArchiveImage() {
  bytes_ = mapping->bytes();
  mapping_ = std::move(mapping);
  mapped_path_ = std::move(path);
  region_begin_ = ElfImageEnd(bytes_);
}

ArchiveImage::~ArchiveImage() = default;

ArchiveImage::ArchiveImage(ArchiveImage&& other) noexcept
    : backing_(std::move(other.backing_)),
      mapping_(std::move(other.mapping_)),
      bytes_(std::exchange(other.bytes_, {})),
      region_begin_(std::exchange(other.region_begin_, 0)),
      mapped_path_(std::move(other.mapped_path_)),
      index_(std::move(other.index_)) {}

ArchiveImage& ArchiveImage::operator=(ArchiveImage&& other) noexcept {
  if (this == &other) return *this;
  index_.reset();  // ends a background build while its bytes are still here
  index_ = std::move(other.index_);
  backing_ = std::move(other.backing_);
  mapping_ = std::move(other.mapping_);
  bytes_ = std::exchange(other.bytes_, {});
  region_begin_ = std::exchange(other.region_begin_, 0);
  mapped_path_ = std::move(other.mapped_path_);
  return *this;
}

const RecordIndex& ArchiveImage::index() const {
  if (const RecordIndex* ready = index_->ready.load(std::memory_order_acquire)) return *ready;
  ++index_->waits;
  std::unique_lock<std::mutex> lock(index_->mutex);
  if (!index_->building && index_->ready.load() == nullptr) {
    index_->building = true;
    lock.unlock();
    index_->publish(BuildIndex(region(), region_begin_, mapping_, index_->stop));
    return *index_->ready.load(std::memory_order_acquire);
  }
  index_->built.wait(lock, [this] { return index_->ready.load() != nullptr; });
  return *index_->ready.load(std::memory_order_acquire);
}

const RecordPositions* ArchiveImage::trusted_positions() const {
  std::call_once(index_->positions_read,
                 [this] { index_->positions = RecordPositions::Read(region()); });
  if (!index_->positions || index_->positions_distrusted.load()) return nullptr;
  return &*index_->positions;
}

bool ArchiveImage::positions_in_use() const {
  return index_ && trusted_positions() != nullptr;
}

void ArchiveImage::index_in_background() const {
  if (!index_) return;
  // Every look-up is answered from the positions; the index is built only should they fail.
  if (trusted_positions()) return;
  start_background_index();
}

void ArchiveImage::start_background_index() const {
  const std::lock_guard<std::mutex> lock(index_->mutex);
  if (index_->building || index_->ready.load() != nullptr) return;
  index_->building = true;
  index_->in_background = true;
  // The thread holds nothing of this object but its state and bytes, which move together.
  index_->background = std::thread([state = index_.get(), searched = region(),
                                    begin = region_begin_, mapping = mapping_] {
    std::unique_ptr<const RecordIndex> built = BuildIndex(searched, begin, mapping, state->stop);
    // Stopped: the image is going, and no look-up waits any more.
    if (built) state->publish(std::move(built));
  });
}

void ArchiveImage::distrust_positions() const {
  if (index_->positions_distrusted.exchange(true)) return;
  // As a book without positions starts: look-ups search the front while the index is built.
  start_background_index();
}

size_t ArchiveImage::index_waits() const {
  return index_ ? index_->waits.load() : 0;
}

bool ArchiveImage::index_started() const {
  if (!index_) return false;
  const std::lock_guard<std::mutex> lock(index_->mutex);
  return index_->building || index_->ready.load() != nullptr;
}

bool ArchiveImage::index_ready() const {
  return index_ && index_->ready.load(std::memory_order_acquire) != nullptr;
}

RecordLocation ArchiveImage::finish_location(size_t marker_offset,
                                             std::string_view upper_name) const {
  RecordLocation where;
  where.marker_offset = marker_offset;
  where.data_begin = marker_offset + kRecordStartMarker.size() + upper_name.size() + 1;
  Bytes end_marker(kRecordEndMarker);
  end_marker += upper_name;
  const size_t end = FindBytes(bytes_, end_marker, where.data_begin);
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

// The plain search over the region's first kEarlySearchBytes, in steps; it gives up (undecided)
// past them or as soon as the index is ready. A hit there is the plain search's own answer.
ArchiveImage::EarlyAnswer ArchiveImage::search_early(std::string_view start_marker,
                                                     size_t& hit) const {
  const std::string_view searched = region();
  const size_t limit = std::min(searched.size(), kEarlySearchBytes);
  for (size_t from = 0; from < limit; from += kEarlySearchStep) {
    if (index_ready()) return EarlyAnswer::kUndecided;
    // A marker that starts inside this step may end after it.
    const size_t step_end =
        std::min(searched.size(), from + kEarlySearchStep + start_marker.size() - 1);
    hit = FindBytes(searched.substr(0, step_end), start_marker, from);
    if (hit != std::string_view::npos) return EarlyAnswer::kFound;
  }
  return limit == searched.size() ? EarlyAnswer::kAbsent : EarlyAnswer::kUndecided;
}

bool ArchiveImage::listed_absent(std::string_view upper_name) const {
  if (!upper_name.ends_with(kInternalExtension) || upper_name == kInternalRecordsRecord)
    return false;
  std::call_once(index_->internal_list_read,
                 [this] { index_->internal_list = ReadInternalList(region()); });
  const std::optional<std::vector<Bytes>>& listed = index_->internal_list;
  return listed && !std::binary_search(listed->begin(), listed->end(), upper_name);
}

std::optional<RecordLocation> ArchiveImage::locate(std::string_view name) const {
  const Bytes upper = UpperAsciiLetters(name);
  // A name holding the terminator can only be matched across it; the index does not know such
  // names, so those few lookups search.
  if (upper.find(kNameTerminator) != Bytes::npos || !index_) return locate_by_scan(name);
  if (const RecordPositions* positions = trusted_positions()) {
    const std::optional<ListedRecord> listed = positions->find(upper);
    if (!listed) return std::nullopt;
    const std::string_view searched = region();
    if (RecordPositions::Matches(searched, *listed, upper)) {
      // The end as the plain search finds it, which reads only the record's own data.
      const RecordLocation where = finish_location(region_begin_ + listed->marker_offset, upper);
      if (where.data_end == region_begin_ + listed->data_end) return where;
    }
    distrust_positions();
  }
  if (listed_absent(upper)) return std::nullopt;
  if (!index_ready() && index_->in_background.load()) {
    Bytes start_marker(kRecordStartMarker);
    start_marker += upper;
    start_marker += kNameTerminator;
    size_t hit = 0;
    switch (search_early(start_marker, hit)) {
      case EarlyAnswer::kFound:
        return finish_location(region_begin_ + hit, upper);
      case EarlyAnswer::kAbsent:
        return std::nullopt;
      case EarlyAnswer::kUndecided:
        break;
    }
  }
  if (!index().usable()) return locate_by_scan(name);
  const std::optional<size_t> hit = index().find(upper);
  if (!hit) return std::nullopt;
  return finish_location(region_begin_ + *hit, upper);
}

void ArchiveImage::release_pages(size_t offset, size_t size) const {
  if (mapping_) mapping_->ReleasePages(offset, size);
}

void ArchiveImage::get_record(std::string_view name, Bytes& data) const {
  if (const std::optional<RecordLocation> where = locate(name)) get_record(*where, name, data);
}

void ArchiveImage::get_record(const RecordLocation& where, std::string_view name,
                              Bytes& data) const {
  try {
    data = InflateZlibStream(bytes_.substr(where.data_begin, where.data_end - where.data_begin));
  } catch (const ERecordTooLarge&) {
    throw ERecordTooLarge(UpperAsciiLetters(name));
  } catch (const EZDecompressionError& error) {
    throw EZDecompressionError(error.what(), UpperAsciiLetters(name));
  }
}

std::string_view ArchiveImage::get_record_in(std::string_view name, InflateRoom& room) const {
  const std::optional<RecordLocation> where = locate(name);
  if (!where) return {};
  try {
    return room.Inflate(bytes_.substr(where->data_begin, where->data_end - where->data_begin));
  } catch (const ERecordTooLarge&) {
    throw ERecordTooLarge(UpperAsciiLetters(name));
  } catch (const EZDecompressionError& error) {
    throw EZDecompressionError(error.what(), UpperAsciiLetters(name));
  }
}

}  // namespace ebook
