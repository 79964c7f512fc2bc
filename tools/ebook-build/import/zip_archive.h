#pragma once
// A zip file read with libzip, every entry's inflated size bounded, so that a small file cannot
// fill memory or the disk (a zip bomb).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "units/byte_text.h"

namespace ebook {

struct ZipLimits {
  uint64_t entry_bytes = uint64_t{256} << 20;  // one entry, as a book's record is bounded
  uint64_t total_bytes = uint64_t{4} << 30;    // all entries read from one file together
};

struct ZipEntry {
  std::string name;  // in UTF-8
  uint64_t index = 0;
  uint64_t size = 0;  // as the directory declares it
  bool encrypted = false;
  bool folder = false;  // a name ending in "/"
};

class ZipArchive {
 public:
  // Raises ImportError with libzip's reason when `path` is no readable zip file.
  ZipArchive(const std::string& path, ZipLimits limits = {});
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry of this exact name; none when absent.
  const ZipEntry* find(std::string_view name) const;
  // The inflated bytes; raises ImportError naming the entry when it cannot be read, is
  // encrypted, fails its checksum or goes past a bound.
  Bytes read(const ZipEntry& entry);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string path_;
  ZipLimits limits_;
  uint64_t read_so_far_ = 0;
  std::vector<ZipEntry> entries_;
};

}  // namespace ebook
