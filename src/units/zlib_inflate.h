#pragma once
// Inflating one record's data: a complete zlib stream (header and Adler-32 trailer required).

#include <cstddef>
#include <string_view>

#include "byte_text.h"

namespace ebook {

// Largest content one record may inflate to. Deflate can expand about 1000 times, so without a
// bound a small hostile record could ask for many gigabytes; no page of a book comes near this.
// The fuzz build lowers it, so that its targets reach the refusal in a millisecond, not seconds.
#ifdef EBOOK_FUZZ_INFLATE_LIMIT
constexpr size_t kMaxRecordContent = EBOOK_FUZZ_INFLATE_LIMIT;
#else
constexpr size_t kMaxRecordContent = size_t{1} << 30;
#endif

// zlib's own text for a result code ("data error", "buffer error", ...).
const char* ZlibErrorText(int code);

// Inflates `compressed` as one zlib stream; bytes after the stream's end are ignored. Raises
// EZDecompressionError with zlib's text when the data is not a complete stream ("buffer error" for
// empty or truncated data) and "insufficient memory" beyond kMaxRecordContent.
Bytes InflateZlibStream(std::string_view compressed, size_t max_content = kMaxRecordContent);

}  // namespace ebook
