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
  ExeImage() = LoadArchiveImage(OwnExecutablePath());
}

void GetRecord(std::string_view name, Bytes& data) {
  if (ExeImage().empty()) LoadExeImage();
  ExeImage().get_record(name, data);
}

}  // namespace ebook
