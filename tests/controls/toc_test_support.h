#pragma once
// Hand-made table-of-contents streams for the tests, built without the library's writer, and small
// views of a loaded tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/toc_stream.h"

namespace ebook::toc_test {

// Little-endian bytes, written field by field.
class LeBytes {
 public:
  LeBytes& i32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    bytes_.push_back(static_cast<char>(bits & 0xFF));
    bytes_.push_back(static_cast<char>((bits >> 8) & 0xFF));
    bytes_.push_back(static_cast<char>((bits >> 16) & 0xFF));
    bytes_.push_back(static_cast<char>((bits >> 24) & 0xFF));
    return *this;
  }
  LeBytes& raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  LeBytes& counted(std::string_view text) {
    return i32(static_cast<int32_t>(text.size())).raw(text);
  }

  // One node record up to and including its child count.
  LeBytes& node(std::string_view caption, int32_t level, int32_t child_count,
                const std::optional<std::string>& data = std::nullopt, int32_t image_index = 0,
                int32_t state_index = -1, int32_t selected_index = 0) {
    counted(caption).i32(level).i32(image_index).i32(state_index).i32(selected_index);
    if (data) {
      i32(static_cast<int32_t>(data->size())).raw(*data);
    } else {
      i32(0);
    }
    return i32(child_count);
  }

  size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The 512-byte node block laid out by hand.
inline Bytes HandMadeNodeData(std::string_view caption, std::string_view page_name) {
  Bytes block(512, '\0');
  block[0] = static_cast<char>(caption.size());
  block.replace(1, caption.size(), caption);
  block[256] = static_cast<char>(page_name.size());
  block.replace(257, page_name.size(), page_name);
  return block;
}

inline TocTree Load(std::string_view bytes, const NodeLoaded& on_node_loaded = {}) {
  MemoryStream stream;
  StringToStream(bytes, stream);
  TocTree tree;
  LoadTree(stream, tree, on_node_loaded);
  return tree;
}

// Every node, pre-order, without recursion (deep trees too).
inline std::vector<const TocNode*> PreOrder(const TocTree& tree) {
  std::vector<const TocNode*> out;
  std::vector<const TocNode*> pending;
  for (auto it = tree.top_level.rbegin(); it != tree.top_level.rend(); ++it)
    pending.push_back(it->get());
  while (!pending.empty()) {
    const TocNode* node = pending.back();
    pending.pop_back();
    out.push_back(node);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      pending.push_back(it->get());
    }
  }
  return out;
}

// "A(B,C(D)),E": captions with children in brackets. Also checks every parent link.
inline void AppendShape(const TocNode& node, const TocNode* parent, std::string& out) {
  EXPECT_EQ(node.parent, parent) << "wrong parent link on " << node.caption;
  out += node.caption;
  if (node.children.empty()) return;
  out += '(';
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0) out += ',';
    AppendShape(*node.children[i], &node, out);
  }
  out += ')';
}

inline std::string Shape(const TocTree& tree) {
  std::string out;
  for (size_t i = 0; i < tree.top_level.size(); ++i) {
    if (i > 0) out += ',';
    AppendShape(*tree.top_level[i], nullptr, out);
  }
  return out;
}

}  // namespace ebook::toc_test
