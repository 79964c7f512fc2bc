#pragma once
// Inflating one record's data: a complete zlib stream (header and Adler-32 trailer required).

#include <cstddef>
#include <string>
#include <string_view>

#include "byte_text.h"

namespace ebook {

// Largest content one record may inflate to. Deflate can expand about 1000 times, so without a
// bound a 4 MB record could ask for 4 GB. The largest real pages and pictures of manuals are tens
// of megabytes; 256 MiB leaves room for a long video while one record never costs the reader more.
// The fuzz build lowers it, so that its targets reach the refusal in a millisecond, not seconds.
#ifdef EBOOK_FUZZ_INFLATE_LIMIT
constexpr size_t kMaxRecordContent = EBOOK_FUZZ_INFLATE_LIMIT;
#else
constexpr size_t kMaxRecordContent = size_t{256} << 20;
#endif
// The bound as the reader and the author are told it ("256 MB").
inline std::string MaxRecordContentText() {
  return std::to_string(kMaxRecordContent >> 20) + " MB";
}

// zlib's own text for a result code ("data error", "buffer error", ...).
const char* ZlibErrorText(int code);

// Inflates `compressed` as one zlib stream; bytes after the stream's end are ignored. Raises
// EZDecompressionError with zlib's text when the data is not a complete stream ("buffer error" for
// empty or truncated data), and ERecordTooLarge ("insufficient memory") as soon as the content
// passes `max_content`: at most `max_content` bytes are held until then, and the content is
// returned in a string of its exact size.
//
// The whole stream is in memory, so it is inflated with libdeflate, about twice as fast; zlib stays
// the judge of what is valid: a stream libdeflate refuses, or whose content outgrows the room it
// was given, is inflated again by InflateWithZlib, which gives zlib's content or zlib's text.
Bytes InflateZlibStream(std::string_view compressed, size_t max_content = kMaxRecordContent);

// Room that inflates record after record into the same memory: the pages a record fills are
// faulted in once, not again for every record, and nothing is copied out. For a run of large
// records read one after another (the book's pictures). The content stays valid until the next
// Inflate or the room goes; errors are those of InflateZlibStream.
class InflateRoom {
 public:
  InflateRoom() = default;
  ~InflateRoom();
  InflateRoom(const InflateRoom&) = delete;
  InflateRoom& operator=(const InflateRoom&) = delete;
  std::string_view Inflate(std::string_view compressed, size_t max_content = kMaxRecordContent);

 private:
  char* room_ = nullptr;
  size_t size_ = 0;
  Bytes refused_;  // what zlib gives where libdeflate cannot
};

// The same with zlib alone, in pieces that grow with the content.
Bytes InflateWithZlib(std::string_view compressed, size_t max_content = kMaxRecordContent);

}  // namespace ebook
