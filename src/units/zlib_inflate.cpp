#include "zlib_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

// Pieces after the first grow with the content, from this size on.
constexpr size_t kSmallestPiece = 64 * 1024;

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

Bytes InflateWithZlib(std::string_view compressed, size_t max_content) {
  Inflater inflater;
  z_stream& zs = inflater.stream();
  // zlib counts input in unsigned int; longer data is fed in pieces.
  const unsigned char* next_in = reinterpret_cast<const unsigned char*>(compressed.data());
  size_t in_left = compressed.size();

  // The content is inflated into pieces, each a quarter of all before it, and joined once at the
  // end: a hostile record is refused holding the bound and no more, and a large page costs at
  // most its size and a quarter in pieces, plus the joined copy. A string grown by doubling would
  // hold its old and new buffer at once (one and a half times the bound before a refusal, up to
  // three times a page's size) and keep up to twice its content.
  std::vector<Bytes> pieces;
  size_t before_piece = 0;  // content in the pieces before the last one
  size_t produced = 0;      // content in the last piece
  // Pages usually inflate to a few times their compressed size.
  pieces.emplace_back(std::min(max_content, std::max<size_t>(compressed.size() * 4, 256)), '\0');

  for (;;) {
    if (zs.avail_in == 0 && in_left > 0) {
      const size_t piece = std::min<size_t>(in_left, UINT_MAX);
      zs.next_in = const_cast<unsigned char*>(next_in);
      zs.avail_in = static_cast<unsigned>(piece);
      next_in += piece;
      in_left -= piece;
    }
    if (produced == pieces.back().size()) {
      before_piece += produced;
      produced = 0;
      if (before_piece >= max_content) throw ERecordTooLarge();
      pieces.emplace_back(
          std::min(max_content - before_piece, std::max(before_piece / 4, kSmallestPiece)), '\0');
    }
    Bytes& out = pieces.back();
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
  if (pieces.size() == 1) {
    pieces.front().resize(produced);
    return std::move(pieces.front());
  }
  Bytes content;
  content.reserve(before_piece + produced);
  for (Bytes& piece : pieces) {
    content.append(piece, 0, &piece == &pieces.back() ? produced : piece.size());
    Bytes().swap(piece);
  }
  return content;
}

namespace {

struct FreeWithFree {
  void operator()(void* p) const { std::free(p); }
};
using RawBuffer = std::unique_ptr<char, FreeWithFree>;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

std::mutex& LargeRecordGate() {
  static std::mutex gate;
  return gate;
}

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// Room for the first try: pages inflate to a few times their compressed size. The buffer is not
// zero-filled, so the room a record does not use costs nothing.
constexpr size_t kFirstRoomFactor = 8;
constexpr size_t kSmallestRoom = 64 * 1024;

// Inflates into `room` bytes of fresh memory: the content in a string of its exact size, or none
// with libdeflate's reason.
std::optional<Bytes> InflateInto(libdeflate_decompressor* decompressor, std::string_view compressed,
                                 size_t room, libdeflate_result& result) {
  const RawBuffer out(static_cast<char*>(std::malloc(std::max<size_t>(room, 1))));
  if (!out) {
    result = LIBDEFLATE_INSUFFICIENT_SPACE;
    return std::nullopt;
  }
  size_t used_in = 0;  // asking for it lets bytes follow the stream, as zlib does
  size_t produced = 0;
  result = libdeflate_zlib_decompress_ex(decompressor, compressed.data(), compressed.size(),
                                         out.get(), room, &used_in, &produced);
  if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
  return Bytes(out.get(), produced);
}

}  // namespace

Bytes InflateZlibStream(std::string_view compressed, size_t max_content) {
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (decompressor != nullptr && !compressed.empty()) {
    const size_t guess =
        std::min(max_content, std::max(kSmallestRoom, compressed.size() * kFirstRoomFactor));
    libdeflate_result result = LIBDEFLATE_SUCCESS;
    if (std::optional<Bytes> content = InflateInto(decompressor, compressed, guess, result))
      return std::move(*content);
    // What outgrows the first guess may take up to the bound: one such record at a time in the
    // process, so that threads inflating many of them at once (extraction on every core) hold
    // one bound besides their guesses, not one each.
    const std::lock_guard<std::mutex> one_at_a_time(LargeRecordGate());
    // Larger than the guess: again with room for the whole bound, which costs only the pages the
    // content fills.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE && guess < max_content) {
      if (std::optional<Bytes> content = InflateInto(decompressor, compressed, max_content, result))
        return std::move(*content);
    }
    // A valid stream past the bound: zlib would inflate the same bytes up to it and refuse there.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) throw ERecordTooLarge();
    // Refused: zlib says what it is.
    return InflateWithZlib(compressed, max_content);
  }
  return InflateWithZlib(compressed, max_content);
}

InflateRoom::~InflateRoom() {
  std::free(room_);
}

std::string_view InflateRoom::Inflate(std::string_view compressed, size_t max_content) {
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (decompressor != nullptr && !compressed.empty()) {
    if (size_ < max_content) {
      std::free(room_);
      size_ = 0;
      // Not zero-filled: the room a record does not use costs nothing.
      room_ = static_cast<char*>(std::malloc(std::max<size_t>(max_content, 1)));
      if (room_ != nullptr) size_ = max_content;
    }
    if (room_ != nullptr) {
      size_t used_in = 0;
      size_t produced = 0;
      const libdeflate_result result =
          libdeflate_zlib_decompress_ex(decompressor, compressed.data(), compressed.size(), room_,
                                        max_content, &used_in, &produced);
      if (result == LIBDEFLATE_SUCCESS) return std::string_view(room_, produced);
      if (result == LIBDEFLATE_INSUFFICIENT_SPACE) throw ERecordTooLarge();
    }
  }
  refused_ = InflateWithZlib(compressed, max_content);
  return refused_;
}

}  // namespace ebook
