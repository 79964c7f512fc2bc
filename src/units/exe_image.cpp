#include "exe_image.h"

#include "errors.h"
#include "os/file_mapping.h"
#include "os/os_files.h"

namespace ebook {

ArchiveImage& ExeImage() {
  static ArchiveImage image;
  return image;
}

namespace {

// Below this the index is built by the first look-up in a few milliseconds.
constexpr size_t kBackgroundIndexBytes = size_t{16} << 20;

ArchiveImage MapImage(const std::string& path, const std::string& shown_path) {
  std::shared_ptr<const FileMapping> mapping = FileMapping::Map(path);
  if (!mapping) throw EFOpenError(shown_path);
  return ArchiveImage(std::move(mapping), path);
}

}  // namespace

ArchiveImage LoadArchiveImage(const std::string& path) {
  return MapImage(path, path);
}

void LoadExeImage() {
  // The running file itself, not its name: a copy replaced or deleted on disk since the start
  // still gives the bytes this process runs. While it runs nobody can write it, so the mapping
  // made once holds the file as it was at the start, and loading again keeps it.
  const std::string own = BookFileLink();
  if (!ExeImage().empty() && ExeImage().mapped_path() == own) return;
  ExeImage() = MapImage(own, BookFilePath());
  if (ExeImage().region().size() >= kBackgroundIndexBytes) ExeImage().index_in_background();
}

void GetRecord(std::string_view name, Bytes& data) {
  if (ExeImage().empty()) LoadExeImage();
  ExeImage().get_record(name, data);
}

std::string_view GetRecordIn(std::string_view name, InflateRoom& room) {
  if (ExeImage().empty()) LoadExeImage();
  return ExeImage().get_record_in(name, room);
}

}  // namespace ebook
