#pragma once
// A growable in-memory byte stream with a position, as the picture, tree and page loaders read.

#include <cstddef>
#include <string_view>
#include <utility>

#include "byte_text.h"

namespace ebook {

class MemoryStream {
 public:
  size_t size() const { return bytes_.size(); }
  size_t position() const { return position_; }
  void seek(size_t position) { position_ = position; }
  size_t remaining() const { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }

  // Copies up to `count` bytes from the position on into `out`; returns how many were copied.
  size_t read(void* out, size_t count);
  // Writes at the position, growing the stream as needed; never truncates.
  void write(std::string_view bytes);

  std::string_view bytes() const { return bytes_; }
  // Becomes `bytes` at position 0: what StringToStream makes of a new stream, without the copy
  // (a record can be hundreds of megabytes).
  void take(Bytes bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
  }

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

// Position 0, all bytes written, position 0 again.
void StringToStream(std::string_view bytes, MemoryStream& stream);

}  // namespace ebook
