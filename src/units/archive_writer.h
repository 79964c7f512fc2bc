#pragma once
// Writes archive records, for the book builder and for tests that build their own books.

#include <string_view>

#include "byte_text.h"

namespace ebook {

// The zlib stream of `content` (header 0x78 0x9C at the default level).
Bytes DeflateZlibStream(std::string_view content, int level = 6);

// Appends one record: "#1!#" name 0xB6 data "!2!#" name. The name is written exactly as given
// (books store upper case); `compressed` is written as the data field as it is.
void AppendRawRecord(Bytes& archive, std::string_view name, std::string_view compressed);

// Appends one record holding `content` deflated.
void AppendRecord(Bytes& archive, std::string_view name, std::string_view content, int level = 6);

}  // namespace ebook
