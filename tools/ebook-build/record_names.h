#pragma once
// How a file of the book folder is named inside the book: its path relative to the folder, with
// "/" between folders and a-z upper-cased, because the viewer upper-cases (a-z only) every name it
// asks for and compares the rest exactly.

#include <optional>
#include <string>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// `relative_path` is "/"-separated.
Bytes RecordNameForPath(std::string_view relative_path);

// Why the path cannot be stored as a page record (the archive or the viewer would not find it
// under that name, or would take it for one of the book's own records); nullopt when it can.
std::optional<std::string> RecordNameProblem(std::string_view relative_path);

}  // namespace ebook
