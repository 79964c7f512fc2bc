#include <cstdint>
#include <limits>
#include <stdexcept>

#include "controls/toc_stream.h"

namespace ebook {

namespace {

void PutInt32(Bytes& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(bits >> shift & 0xFF));
}

int32_t CountOf(size_t count) {
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("table of contents: count too large for a 32-bit field");
  }
  return static_cast<int32_t>(count);
}

// What the stream carries of the node's block: the size asked for, never more than the block has.
int32_t DataSizeOf(const TocNode& node, const RequestDataSize& data_size) {
  const int32_t length = node.data ? CountOf(node.data->size()) : 0;
  const int32_t asked = data_size ? data_size(node) : length;
  if (asked <= 0) return 0;
  return asked < length ? asked : length;
}

void PutNodeRecord(Bytes& out, const TocNode& node, const RequestDataSize& data_size) {
  PutInt32(out, CountOf(node.caption.size()));
  out += node.caption;
  PutInt32(out, node.level);
  PutInt32(out, node.image_index);
  PutInt32(out, node.state_index);
  PutInt32(out, node.selected_index);
  const int32_t size = DataSizeOf(node, data_size);
  PutInt32(out, size);
  if (size > 0) out.append(*node.data, 0, static_cast<size_t>(size));
  PutInt32(out, CountOf(node.children.size()));
}

}  // namespace

Bytes WriteTocStream(const TocTree& tree, const RequestDataSize& data_size) {
  Bytes out;
  PutInt32(out, CountOf(tree.top_level.size()));
  // Pre-order with a stack of sibling lists still being written: depth costs heap, not call stack.
  struct Siblings {
    const std::vector<std::unique_ptr<TocNode>>* nodes;
    size_t next;
  };
  std::vector<Siblings> stack{{&tree.top_level, 0}};
  while (!stack.empty()) {
    Siblings& siblings = stack.back();
    if (siblings.next == siblings.nodes->size()) {
      stack.pop_back();
      continue;
    }
    const TocNode* node = (*siblings.nodes)[siblings.next++].get();
    if (node == nullptr) throw std::invalid_argument("table of contents: empty node slot");
    PutNodeRecord(out, *node, data_size);
    if (!node->children.empty()) stack.push_back({&node->children, 0});
  }
  return out;
}

}  // namespace ebook
