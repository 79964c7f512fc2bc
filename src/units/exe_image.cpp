#include "exe_image.h"

#include "errors.h"
#include "platform/os_files.h"

namespace ebook {

ArchiveImage& ExeImage() {
  static ArchiveImage image;
  return image;
}

ArchiveImage LoadArchiveImage(const std::string& path) {
  Bytes file;
  if (!ReadWholeFile(path, file)) throw EFOpenError(path);
  return ArchiveImage(std::move(file));
}

void LoadExeImage() {
  // The running file itself, not its name: a copy replaced or deleted on disk since the start
  // still gives the bytes this process runs.
  Bytes file;
  if (!ReadWholeFile(kOwnExecutableLink, file)) throw EFOpenError(OwnExecutablePath());
  ExeImage() = ArchiveImage(std::move(file));
}

void GetRecord(std::string_view name, Bytes& data) {
  if (ExeImage().empty()) LoadExeImage();
  ExeImage().get_record(name, data);
}

}  // namespace ebook
