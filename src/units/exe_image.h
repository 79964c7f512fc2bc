#pragma once
// The running program's own file, mapped for the run: the viewer and its book.

#include <string_view>

#include "archive_image.h"

namespace ebook {

// The process-wide image; empty until LoadExeImage. Tests may assign their own.
ArchiveImage& ExeImage();

// Maps the running executable into ExeImage, replacing what it held unless it holds that mapping
// already (the file cannot change while it runs). A large book's index is then built in the
// background. Raises EFOpenError ("Cannot open file %s") when the file cannot be read.
void LoadExeImage();

// Maps any book file; the archive region starts where its ELF image ends. Raises EFOpenError.
ArchiveImage LoadArchiveImage(const std::string& path);

// Sets `data` to the inflated content of the named record of ExeImage (loading it when empty); an
// absent record leaves `data` untouched. Raises EZDecompressionError for a corrupt record.
void GetRecord(std::string_view name, Bytes& data);
// The same into `room`, for records read one after another (archive_image.h).
std::string_view GetRecordIn(std::string_view name, InflateRoom& room);

}  // namespace ebook
