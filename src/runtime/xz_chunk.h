#pragma once
// One piece of a runtime file, packed with LZMA2 behind the x86 branch filter: programs and
// libraries pack about a quarter smaller than with deflate. The pieces are raw streams (no
// container): their sizes and hashes are in the manifest.

#include <string>
#include <string_view>

namespace ebook {

// The packed form of `raw`; throws RuntimePackError when the encoder fails.
std::string PackChunk(std::string_view raw);

// Unpacks `packed` into exactly `raw_size` bytes at `out`; false when the data is damaged, gives
// more or fewer bytes, or leaves bytes unread.
bool UnpackChunk(std::string_view packed, char* out, size_t raw_size);

}  // namespace ebook
