#include "stored_stream_view.h"

#include <algorithm>
#include <cstring>

namespace ebook {

namespace {

constexpr size_t kZlibHeaderSize = 2;
constexpr size_t kBlockHeaderSize = 5;
constexpr size_t kChecksumSize = 4;

uint16_t Read16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

std::optional<StoredStreamView> StoredStreamView::Open(std::string_view stream) {
  if (stream.size() < kZlibHeaderSize + kBlockHeaderSize + kChecksumSize) return std::nullopt;
  const auto cmf = static_cast<unsigned char>(stream[0]);
  const auto flg = static_cast<unsigned char>(stream[1]);
  // Deflate, a window of at most 32 KB, no preset dictionary, and the header's own check.
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0)
    return std::nullopt;
  StoredStreamView view;
  view.stream_ = stream;
  size_t at = kZlibHeaderSize;
  for (;;) {
    if (stream.size() - at < kBlockHeaderSize) return std::nullopt;
    const auto head = static_cast<unsigned char>(stream[at]);
    // A stored block (type 00) whose padding bits are zero: the byte is 0, or 1 for the last.
    if (head > 1) return std::nullopt;
    const uint16_t length = Read16(stream, at + 1);
    if (static_cast<uint16_t>(~length) != Read16(stream, at + 3)) return std::nullopt;
    at += kBlockHeaderSize;
    if (stream.size() - at < length) return std::nullopt;
    if (length > 0) view.blocks_.push_back({view.size_, at});
    view.size_ += length;
    at += length;
    if (head == 1) break;
  }
  if (stream.size() - at != kChecksumSize) return std::nullopt;
  return view;
}

size_t StoredStreamView::block_of(uint64_t offset) const {
  const auto after = std::upper_bound(
      blocks_.begin(), blocks_.end(), offset,
      [](uint64_t value, const Block& block) { return value < block.content_begin; });
  return static_cast<size_t>(after - blocks_.begin()) - 1;
}

std::optional<std::string_view> StoredStreamView::read(uint64_t offset, size_t size,
                                                       std::string& scratch) const {
  if (offset > size_ || size > size_ - offset) return std::nullopt;
  if (size == 0) return std::string_view();
  const size_t block = block_of(offset);
  if (offset + size <= block_end(block))
    return stream_.substr(blocks_[block].stream_begin + (offset - blocks_[block].content_begin),
                          size);
  scratch.clear();
  for_each_piece(offset, size, [&scratch](std::string_view piece) { scratch += piece; });
  return std::string_view(scratch);
}

}  // namespace ebook
