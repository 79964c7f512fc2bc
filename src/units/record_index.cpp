#include "record_index.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "archive_format.h"
#include "find_bytes.h"
#include "marker_scan.h"

namespace ebook {
namespace {

// Polynomial hashing modulo the Mersenne prime 2^61 - 1 with a base drawn per process, so that no
// book can be written to make many names collide.
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;

uint64_t MulMod(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  const uint64_t low = static_cast<uint64_t>(product & kModulus);
  const uint64_t high = static_cast<uint64_t>(product >> 61);
  uint64_t sum = low + high;
  if (sum >= kModulus) sum -= kModulus;
  return sum;
}

uint64_t AddMod(uint64_t a, uint64_t b) {
  uint64_t sum = a + b;
  if (sum >= kModulus) sum -= kModulus;
  return sum;
}

uint64_t Digit(char c) {
  return static_cast<unsigned char>(c) + 1u;
}

uint64_t DrawBase() {
  std::random_device device;
  const uint64_t drawn = (static_cast<uint64_t>(device()) << 32) ^ device();
  return 1000 + drawn % (kModulus - 2000);
}

// A real record takes at least 19 bytes; a region with a marker every few bytes is not an archive.
constexpr size_t kMaxMarkersPerByte = 16;

// How far the build goes before it reports the bytes behind it as passed.
constexpr size_t kPassedStep = size_t{2} << 20;

}  // namespace

size_t RecordIndex::MaxMarkers(size_t region_size) {
  return region_size / kMaxMarkersPerByte + 64;
}

namespace {
MarkerScanOptions OnThisThread() {
  MarkerScanOptions options;
  options.threads = 1;
  return options;
}
}  // namespace

RecordIndex::RecordIndex(std::string_view region)
    : RecordIndex(region, FindStartMarkers(region, MaxMarkers(region.size()), OnThisThread())) {}

RecordIndex::RecordIndex(std::string_view region,
                         const std::optional<std::vector<size_t>>& markers,
                         const std::function<void(size_t offset, size_t size)>& passed)
    : region_(region) {
  static const uint64_t base = DrawBase();
  base_ = base;
  if (!markers || markers->size() > MaxMarkers(region.size())) {
    usable_ = false;
    return;
  }

  // Markers whose names end at the same 0xB6 byte (markers inside a name) form one group: their
  // names are suffixes of one another, so their hashes are built together from the 0xB6 backwards
  // and every byte is hashed once.
  std::vector<size_t> group;
  size_t group_terminator = std::string_view::npos;
  size_t terminator = 0;  // the first 0xB6 at or after the last searched position
  bool terminator_known = false;
  size_t passed_until = 0;
  for (const size_t p : *markers) {
    const size_t name_begin = p + kRecordStartMarker.size();
    if (!terminator_known || (terminator != std::string_view::npos && terminator < name_begin)) {
      const void* hit =
          std::memchr(region.data() + name_begin, kNameTerminator, region.size() - name_begin);
      terminator = hit ? static_cast<size_t>(static_cast<const char*>(hit) - region.data())
                       : std::string_view::npos;
      terminator_known = true;
    }
    if (terminator == std::string_view::npos) break;  // no later marker can have a name either
    if (terminator != group_terminator) {
      add_group(group, group_terminator);
      group.clear();
      group_terminator = terminator;
    }
    group.push_back(p);
    // Nothing before the open group's first marker is read again.
    if (passed && group.front() - passed_until >= kPassedStep) {
      passed(passed_until, group.front() - passed_until);
      passed_until = group.front();
    }
  }
  add_group(group, group_terminator);
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset;
  });
}

void RecordIndex::add_group(const std::vector<size_t>& markers, size_t terminator) {
  uint64_t hash = 0;
  uint64_t power = 1;  // base^(length of the name hashed so far)
  size_t hashed_from = terminator;
  for (auto marker = markers.rbegin(); marker != markers.rend(); ++marker) {
    const size_t name_begin = *marker + kRecordStartMarker.size();
    while (hashed_from > name_begin) {
      --hashed_from;
      hash = AddMod(MulMod(Digit(region_[hashed_from]), power), hash);
      power = MulMod(power, base_);
    }
    entries_.push_back({hash, *marker});
  }
}

uint64_t RecordIndex::hash_of(std::string_view name) const {
  uint64_t hash = 0;
  for (char c : name) hash = AddMod(MulMod(hash, base_), Digit(c));
  return hash;
}

bool RecordIndex::names_at(size_t offset, std::string_view name) const {
  const size_t name_begin = offset + kRecordStartMarker.size();
  return region_.size() - name_begin > name.size() &&
         region_.compare(name_begin, name.size(), name) == 0 &&
         region_[name_begin + name.size()] == kNameTerminator;
}

std::optional<size_t> RecordIndex::find(std::string_view name) const {
  const uint64_t hash = hash_of(name);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hash,
                             [](const Entry& e, uint64_t h) { return e.hash < h; });
  for (; it != entries_.end() && it->hash == hash; ++it) {
    if (names_at(it->offset, name)) return it->offset;
  }
  return std::nullopt;
}

}  // namespace ebook
