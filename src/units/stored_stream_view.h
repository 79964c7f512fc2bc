#pragma once
// The content of a zlib stream made of stored blocks only, read in place: the stream's bytes are
// not copied, and a read that crosses a block's header copies only the bytes asked for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

class StoredStreamView {
 public:
  // None unless `stream` is exactly a zlib header, stored blocks whose headers are byte-aligned
  // and whose lengths agree, the last one marked final, and the four bytes of the checksum. The
  // checksum itself is not computed: that would read the whole content.
  static std::optional<StoredStreamView> Open(std::string_view stream);

  size_t size() const { return size_; }

  // The `size` bytes from `offset`, in place when they lie in one block, else copied into
  // `scratch`; none when they do not lie inside the content.
  std::optional<std::string_view> read(uint64_t offset, size_t size, std::string& scratch) const;

  // Calls `piece` with the content from `offset` on, `size` bytes, one block's part at a time.
  // False when that range does not lie inside the content.
  template <typename Piece>
  bool for_each_piece(uint64_t offset, uint64_t size, Piece&& piece) const;

 private:
  struct Block {
    uint64_t content_begin;  // the content offset of the block's first byte
    size_t stream_begin;     // where that byte lies in the stream
  };
  size_t block_of(uint64_t offset) const;
  uint64_t block_end(size_t block) const {
    return block + 1 < blocks_.size() ? blocks_[block + 1].content_begin : size_;
  }

  std::string_view stream_;
  std::vector<Block> blocks_;
  uint64_t size_ = 0;
};

template <typename Piece>
bool StoredStreamView::for_each_piece(uint64_t offset, uint64_t size, Piece&& piece) const {
  if (offset > size_ || size > size_ - offset) return false;
  if (size == 0) return true;
  for (size_t block = block_of(offset); size > 0; ++block) {
    const uint64_t end = block_end(block);
    const uint64_t take = std::min<uint64_t>(size, end - offset);
    piece(stream_.substr(blocks_[block].stream_begin + (offset - blocks_[block].content_begin),
                         static_cast<size_t>(take)));
    offset += take;
    size -= take;
  }
  return true;
}

}  // namespace ebook
