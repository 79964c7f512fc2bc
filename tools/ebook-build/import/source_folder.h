#pragma once
// A generator's output folder read for an import: its files copied into the book folder.

#include <string>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/import_target.h"

namespace ebook {

// Copies every regular file below `source` under the same path, symbolic links followed. Names
// beginning with "." are passed over.
void CopySourceFolder(const std::string& source, ImportTarget& target, Diagnostics& diagnostics);

// Whether `path` is a folder, or a symbolic link to one (Debian links documentation folders).
bool IsFolderOrLinkToOne(const std::string& path);

// Whether the file's first bytes are `magic` (read without reading the whole file).
bool FileBeginsWith(const std::string& path, std::string_view magic);

// The file's bytes; raises ImportError naming it when it cannot be read.
Bytes ReadSourceFile(const std::string& path);

}  // namespace ebook
