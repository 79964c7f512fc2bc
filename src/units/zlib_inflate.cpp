#include "zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "errors.h"

namespace ebook {

const char* ZlibErrorText(int code) {
  switch (code) {
    case Z_NEED_DICT:
      return "need dictionary";
    case Z_STREAM_END:
      return "stream end";
    case Z_OK:
      return "";
    case Z_ERRNO:
      return "file error";
    case Z_STREAM_ERROR:
      return "stream error";
    case Z_DATA_ERROR:
      return "data error";
    case Z_MEM_ERROR:
      return "insufficient memory";
    case Z_BUF_ERROR:
      return "buffer error";
    case Z_VERSION_ERROR:
      return "incompatible version";
    default:
      return "stream error";
  }
}

namespace {

[[noreturn]] void Fail(int code) {
  throw EZDecompressionError(ZlibErrorText(code));
}

class Inflater {
 public:
  Inflater() {
    const int rc = inflateInit2(&stream_, MAX_WBITS);
    if (rc != Z_OK) Fail(rc);
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

Bytes InflateZlibStream(std::string_view compressed, size_t max_content) {
  Inflater inflater;
  z_stream& zs = inflater.stream();
  // zlib counts input in unsigned int; longer data is fed in pieces.
  const unsigned char* next_in = reinterpret_cast<const unsigned char*>(compressed.data());
  size_t in_left = compressed.size();

  Bytes out;
  // Pages usually inflate to a few times their compressed size.
  size_t capacity = std::min(max_content, std::max<size_t>(compressed.size() * 4, 256));
  out.resize(capacity);
  size_t produced = 0;

  for (;;) {
    if (zs.avail_in == 0 && in_left > 0) {
      const size_t piece = std::min<size_t>(in_left, UINT_MAX);
      zs.next_in = const_cast<unsigned char*>(next_in);
      zs.avail_in = static_cast<unsigned>(piece);
      next_in += piece;
      in_left -= piece;
    }
    if (produced == out.size()) {
      if (out.size() >= max_content) Fail(Z_MEM_ERROR);
      out.resize(std::min(max_content, out.size() * 2));
    }
    const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
    zs.next_out = reinterpret_cast<unsigned char*>(out.data() + produced);
    zs.avail_out = static_cast<unsigned>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_NEED_DICT) Fail(Z_NEED_DICT);
    if (rc == Z_BUF_ERROR) {
      // No progress: either the input is used up (truncated or empty data) or output is full.
      if (zs.avail_in == 0 && in_left == 0) Fail(Z_BUF_ERROR);
      continue;
    }
    if (rc != Z_OK) Fail(rc);
  }
  out.resize(produced);
  return out;
}

}  // namespace ebook
