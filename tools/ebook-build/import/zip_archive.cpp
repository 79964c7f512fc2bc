/*
 * Opens a zip file through libzip and gives its entries' bytes within set limits. The constructor
 * reads the whole directory into entries_; find looks a name up there, and read inflates one entry
 * by its index. read_so_far_ carries the sum from one read to the next, so that the total limit
 * covers them together. Failures are raised as ImportError with the archive's path.
 */
#include "ebook-build/import/zip_archive.h"

#include <zip.h>

#include "ebook-build/import/import_target.h"

namespace ebook {

// Owns the open archive. As a member it is destroyed even when the constructor throws after
// zip_open, so the archive is closed on that path too; nothing is written back.
struct ZipArchive::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip != nullptr) zip_discard(zip);
  }
};

namespace {

std::string MegabytesText(uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

ZipArchive::ZipArchive(const std::string& path, ZipLimits limits)
    : handle_(std::make_unique<Handle>()), path_(path), limits_(limits) {
  int code = 0;
  // The directory checked against the entries' own headers, so that a forged one is found.
  handle_->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (handle_->zip == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ImportError(path + ": not a readable zip file: " + reason);
  }
  const zip_int64_t count = zip_get_num_entries(handle_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle_->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0) {
      throw ImportError(path + ": entry " + std::to_string(i) +
                        " of the zip directory cannot be "
                        "read: " +
                        zip_strerror(handle_->zip));
    }
    ZipEntry entry;
    entry.name = stat.name;
    entry.index = static_cast<uint64_t>(i);
    // Without a known size 0 is taken; read then refuses the entry if it gives even one byte.
    entry.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    entry.encrypted =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    entry.folder = !entry.name.empty() && entry.name.back() == '/';
    entries_.push_back(std::move(entry));
  }
}

// Defined here, where Handle is complete, as std::unique_ptr needs.
ZipArchive::~ZipArchive() = default;

// Exact match, the first of duplicates; the pointer is into entries_ and lives no longer than the
// archive.
const ZipEntry* ZipArchive::find(std::string_view name) const {
  for (const ZipEntry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

Bytes ZipArchive::read(const ZipEntry& entry) {
  const std::string place = path_ + ": " + entry.name;
  if (entry.encrypted) throw ImportError(place + ": the entry is encrypted");
  if (entry.size > limits_.entry_bytes) {
    throw ImportError(place + ": inflates to " + MegabytesText(entry.size) + ", more than the " +
                      MegabytesText(limits_.entry_bytes) + " one file may take");
  }
  // Subtracting avoids the overflow of a sum, and min keeps the difference from wrapping. With a
  // total of 100 and 70 read, an entry of 31 is refused.
  if (entry.size > limits_.total_bytes - std::min(read_so_far_, limits_.total_bytes)) {
    throw ImportError(place + ": the entries inflate to more than " +
                      MegabytesText(limits_.total_bytes) + " together");
  }
  zip_file_t* file = zip_fopen_index(handle_->zip, entry.index, 0);
  if (file == nullptr)
    throw ImportError(place + ": cannot be opened: " + zip_strerror(handle_->zip));
  // Read one byte past the declared size: an entry that gives more lies about itself.
  Bytes bytes(static_cast<size_t>(entry.size) + 1, '\0');
  zip_uint64_t got = 0;
  std::string failure;
  // zip_fread may give less than asked, so it is repeated until it gives 0 or the buffer is full.
  // For a declared 10 the buffer holds 11: both 11 read and 7 read fail the check below.
  while (got < bytes.size()) {
    const zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      failure = zip_file_strerror(file);
      break;
    }
    if (n == 0) break;
    got += static_cast<zip_uint64_t>(n);
  }
  // Closed before either throw below; the failure text was already copied out of it.
  zip_fclose(file);
  if (!failure.empty()) throw ImportError(place + ": cannot be read: " + failure);
  if (got != entry.size) {
    throw ImportError(place + ": inflates to " + std::to_string(got) +
                      " bytes where the directory says " + std::to_string(entry.size));
  }
  bytes.resize(static_cast<size_t>(got));
  read_so_far_ += got;
  return bytes;
}

}  // namespace ebook
