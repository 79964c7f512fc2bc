#include "record_positions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "archive_format.h"
#include "errors.h"
#include "find_bytes.h"
#include "zlib_inflate.h"

namespace ebook {

namespace {

// The positions record is taken only where the builder puts it: first, within this much of the
// region (a viewer program's tail may come before it, and holds no marker).
constexpr size_t kFrontBytes = size_t{4} << 20;
// Stored blocks add 5 bytes to every 65535, the zlib header and check 6.
constexpr size_t kMaxStoredSize = kMaxRecordPositionsContent + kMaxRecordPositionsContent / 8192;

constexpr std::array<int8_t, 256> HexDigits() {
  std::array<int8_t, 256> digits{};
  for (int8_t& d : digits) d = -1;
  for (int c = '0'; c <= '9'; ++c) digits[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    digits[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  return digits;
}

// Lower-case hex digits only, as written.
std::optional<uint64_t> ReadHex(std::string_view text) {
  static constexpr std::array<int8_t, 256> kDigits = HexDigits();
  uint64_t value = 0;
  for (const char c : text) {
    const int8_t digit = kDigits[static_cast<unsigned char>(c)];
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// The bytes a record of `name` and `data_size` takes, start marker to end marker's name; none when
// the sum overflows.
std::optional<uint64_t> Extent(size_t name_size, uint64_t data_size) {
  const uint64_t frame =
      kRecordStartMarker.size() + 1 + kRecordEndMarker.size() + uint64_t{2} * name_size;
  if (data_size > UINT64_MAX - frame) return std::nullopt;
  return frame + data_size;
}

}  // namespace

std::optional<RecordPositions> RecordPositions::Read(std::string_view region) {
  Bytes start(kRecordStartMarker);
  start += kRecordPositionsRecord;
  start += kNameTerminator;
  const std::string_view front = region.substr(0, std::min(region.size(), kFrontBytes));
  const size_t hit = FindBytes(front, start);
  if (hit == std::string_view::npos) return std::nullopt;
  // A marker before it would be found first by a plain search.
  if (FindBytes(region.substr(0, hit + kRecordStartMarker.size()), kRecordStartMarker) != hit) {
    return std::nullopt;
  }
  const size_t data_begin = hit + start.size();
  Bytes end(kRecordEndMarker);
  end += kRecordPositionsRecord;
  const std::string_view window =
      region.substr(data_begin, std::min(region.size() - data_begin, kMaxStoredSize + end.size()));
  const size_t data_size = FindBytes(window, end);
  if (data_size == std::string_view::npos) return std::nullopt;

  RecordPositions positions;
  positions.base_ = hit;
  try {
    positions.content_ = InflateZlibStream(window.substr(0, data_size), kMaxRecordPositionsContent);
  } catch (const EbookError&) {
    return std::nullopt;  // damaged: the look-ups search as in a book without it
  }
  const std::string_view content = positions.content_;
  const size_t header = kRecordPositionsMagic.size() + kPositionDigits + 1;
  if (content.size() < header || !content.starts_with(kRecordPositionsMagic) ||
      content[header - 1] != '\n') {
    return std::nullopt;
  }
  const std::optional<uint64_t> count =
      ReadHex(content.substr(kRecordPositionsMagic.size(), kPositionDigits));
  constexpr size_t kSmallestEntry = 2 * kPositionDigits + kFollowerDigits + 1;
  if (!count || *count == 0 || *count > (content.size() - header) / kSmallestEntry) {
    return std::nullopt;
  }

  std::vector<Entry>& entries = positions.entries_;
  entries.reserve(static_cast<size_t>(*count));
  const std::string_view rest = region.substr(hit);
  size_t at = header;
  for (uint64_t i = 0; i < *count; ++i) {
    if (content.size() - at < kSmallestEntry) return std::nullopt;
    const auto offset = ReadHex(content.substr(at, kPositionDigits));
    const auto size = ReadHex(content.substr(at + kPositionDigits, kPositionDigits));
    const auto follower = ReadHex(content.substr(at + 2 * kPositionDigits, kFollowerDigits));
    const size_t name_begin = at + 2 * kPositionDigits + kFollowerDigits;
    const size_t name_end = content.find(kNameTerminator, name_begin);
    if (!offset || !size || !follower || name_end == std::string_view::npos) return std::nullopt;
    if (*follower != kNoFollower && *follower >= *count) return std::nullopt;
    const std::string_view name = content.substr(name_begin, name_end - name_begin);
    const auto extent = Extent(name.size(), *size);
    if (!extent || *offset > rest.size() || *extent > rest.size() - *offset) return std::nullopt;
    if (!entries.empty() && !(entries.back().name < name)) return std::nullopt;  // sorted, once
    entries.push_back({name, *offset, *size, static_cast<uint32_t>(*follower)});
    at = name_end + 1;
  }
  if (at != content.size()) return std::nullopt;

  // The first is this record itself, with the size found above.
  const auto self = std::lower_bound(entries.begin(), entries.end(), kRecordPositionsRecord,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
  if (self == entries.end() || self->name != kRecordPositionsRecord || self->marker_offset != 0 ||
      self->data_size != data_size) {
    return std::nullopt;
  }
  // Record after record from its own marker to the region's end: nothing unlisted in between or
  // appended after, where a plain search could find a record the positions do not know. Each step
  // moves forward, so `count` steps visit every entry once.
  uint64_t next = 0;
  size_t current = static_cast<size_t>(self - entries.begin());
  for (uint64_t step = 0; step < *count; ++step) {
    const Entry& entry = entries[current];
    if (entry.marker_offset != next) return std::nullopt;
    next += *Extent(entry.name.size(), entry.data_size);  // within the region, checked above
    if (step + 1 == *count) {
      if (entry.follower != kNoFollower) return std::nullopt;
    } else {
      if (entry.follower == kNoFollower) return std::nullopt;
      current = entry.follower;
    }
  }
  if (next != rest.size()) return std::nullopt;
  return positions;
}

std::optional<ListedRecord> RecordPositions::find(std::string_view name) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const Entry& e, std::string_view n) { return e.name < n; });
  if (it == entries_.end() || it->name != name) return std::nullopt;
  ListedRecord where;
  where.marker_offset = base_ + it->marker_offset;
  where.data_begin = where.marker_offset + kRecordStartMarker.size() + name.size() + 1;
  where.data_end = where.data_begin + it->data_size;
  return where;
}

bool RecordPositions::Matches(std::string_view region, const ListedRecord& where,
                              std::string_view name) {
  const auto at = [region](size_t offset, std::string_view a, std::string_view b,
                           std::string_view c) {
    const size_t size = a.size() + b.size() + c.size();
    if (offset > region.size() || size > region.size() - offset) return false;
    const std::string_view bytes = region.substr(offset, size);
    return bytes.substr(0, a.size()) == a && bytes.substr(a.size(), b.size()) == b &&
           bytes.substr(a.size() + b.size()) == c;
  };
  return at(where.marker_offset, kRecordStartMarker, name, std::string_view(&kNameTerminator, 1)) &&
         at(where.data_end, kRecordEndMarker, name, {});
}

}  // namespace ebook
