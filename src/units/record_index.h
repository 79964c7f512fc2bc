#pragma once
// An index of the record start markers of one archive region, built in one pass. It answers exactly
// what a search from the region's start for "#1!#" name 0xB6 answers: the first such marker.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ebook {

class RecordIndex {
 public:
  explicit RecordIndex(std::string_view region);
  // From the region's start markers as FindStartMarkers gives them; none (too many) makes the
  // index unusable.
  // `passed(offset, size)` is told of each stretch of the region the build will not read again.
  RecordIndex(std::string_view region, const std::optional<std::vector<size_t>>& markers,
              const std::function<void(size_t offset, size_t size)>& passed = {});

  // More start markers than this in a region of `region_size` bytes is not an archive.
  static size_t MaxMarkers(size_t region_size);

  // False when the region holds far more markers than any archive could (hostile data); callers
  // then search instead, so the index never costs more memory than the region itself.
  bool usable() const { return usable_; }

  // Offset (in the region) of the first marker followed by exactly `name` and 0xB6. `name` must
  // not hold 0xB6.
  std::optional<size_t> find(std::string_view name) const;

 private:
  struct Entry {
    uint64_t hash;
    uint64_t offset;
  };
  uint64_t hash_of(std::string_view name) const;
  bool names_at(size_t offset, std::string_view name) const;
  void add_group(const std::vector<size_t>& markers, size_t terminator);

  std::string_view region_;
  uint64_t base_;
  std::vector<Entry> entries_;
  bool usable_ = true;
};

}  // namespace ebook
