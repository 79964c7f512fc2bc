#pragma once
// Compressing one record so the viewer finds exactly that record where it was written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// Why content of `size` bytes cannot be the record `name`: more than the viewer inflates.
std::optional<std::string> RecordSizeProblem(std::string_view name, uint64_t size);

// One fixed level, so the same folder always gives the same bytes (and the header 0x78 0x9C).
inline constexpr int kBookDeflateLevel = 6;

// The zlib stream of a record's content. The viewer's walks stop at every "#1!#", and a record's
// data ends at the first "!2!#" followed by its name, so the data must hold neither. The fixed
// level is tried first, then two others; deflate keeps incompressible content (pictures) byte for
// byte at any level, so the last resort ends a deflate block inside each marker the content holds.
// Each step is fixed, so the same content always gives the same bytes. Raises EbookError when no
// step avoids the markers.
Bytes CompressRecord(std::string_view name, std::string_view content);

}  // namespace ebook
