#include <stdexcept>

#include "controls/toc_stream.h"

namespace ebook {

namespace {

constexpr size_t kCaptionSlot = 0;
constexpr size_t kPageNameSlot = 256;

void PutSlot(Bytes& block, size_t slot, std::string_view text, const char* what) {
  if (text.size() > kTocSlotCapacity) {
    throw std::length_error(std::string("table of contents: ") + what + " longer than 255 bytes");
  }
  block[slot] = static_cast<char>(text.size());
  block.replace(slot + 1, text.size(), text);
}

}  // namespace

Bytes MakeTocNodeData(std::string_view caption, std::string_view page_name) {
  Bytes block(kTocNodeDataSize, '\0');
  PutSlot(block, kCaptionSlot, caption, "caption");
  PutSlot(block, kPageNameSlot, page_name, "page name");
  return block;
}

std::optional<Bytes> TocPageName(const std::optional<Bytes>& data) {
  if (!data || data->size() < kTocNodeDataSize) return std::nullopt;
  const auto length = static_cast<unsigned char>((*data)[kPageNameSlot]);
  if (length == 0) return std::nullopt;
  // The slot ends at byte 511, so even length 255 stays inside the block.
  return data->substr(kPageNameSlot + 1, length);
}

}  // namespace ebook
