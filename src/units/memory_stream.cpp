#include "memory_stream.h"

#include <cstring>

namespace ebook {

size_t MemoryStream::read(void* out, size_t count) {
  const size_t n = std::min(count, remaining());
  if (n > 0) std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::write(std::string_view bytes) {
  if (position_ > bytes_.size()) bytes_.resize(position_, '\0');
  const size_t overlap = std::min(bytes.size(), bytes_.size() - position_);
  bytes_.replace(position_, overlap, bytes.substr(0, overlap));
  bytes_.append(bytes.substr(overlap));
  position_ += bytes.size();
}

void StringToStream(std::string_view bytes, MemoryStream& stream) {
  stream.seek(0);
  stream.write(bytes);
  stream.seek(0);
}

}  // namespace ebook
