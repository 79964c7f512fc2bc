#include "controls/toc_stream.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ebook {

namespace {

// Four little-endian bytes; false when fewer remain (those few are consumed all the same).
bool ReadInt32(MemoryStream& stream, int32_t& value) {
  unsigned char b[4];
  if (stream.read(b, sizeof b) != sizeof b) return false;
  value =
      static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// `count` bytes into `out`. The buffer never grows past what the stream still holds, so a hostile
// count costs nothing; false when the stream ends first (what was there is kept in `out`).
bool ReadBlock(MemoryStream& stream, int32_t count, Bytes& out) {
  out.clear();
  if (count <= 0) return true;
  const size_t wanted = static_cast<size_t>(count);
  out.resize(std::min(wanted, stream.remaining()));
  stream.read(out.data(), out.size());
  return out.size() == wanted;
}

bool ReadCounted(MemoryStream& stream, Bytes& out) {
  out.clear();
  int32_t count = 0;
  return ReadInt32(stream, count) && ReadBlock(stream, count, out);
}

struct NodeRecord {
  Bytes text;
  int32_t level = 0;
  int32_t image_index = 0;
  int32_t state_index = 0;
  int32_t selected_index = 0;
  std::optional<Bytes> data;
  int32_t child_count = 0;
};

// The fields of one record up to its child count; false when the stream ends inside them.
bool ReadNodeRecord(MemoryStream& stream, NodeRecord& record) {
  int32_t data_size = 0;
  if (!ReadCounted(stream, record.text) || !ReadInt32(stream, record.level) ||
      !ReadInt32(stream, record.image_index) || !ReadInt32(stream, record.state_index) ||
      !ReadInt32(stream, record.selected_index) || !ReadInt32(stream, data_size)) {
    return false;
  }
  if (data_size > 0) {
    record.data.emplace();
    if (!ReadBlock(stream, data_size, *record.data)) return false;
  }
  return ReadInt32(stream, record.child_count);
}

TocNode& AddNode(NodeRecord&& record, TocNode* parent, TocTree& tree) {
  auto node = std::make_unique<TocNode>();
  node->caption = std::move(record.text);
  node->level = record.level;
  node->image_index = record.image_index;
  node->state_index = record.state_index;
  node->selected_index = record.selected_index;
  node->data = std::move(record.data);
  TocNode& added = *node;
  // Only a positive level nests; anything else joins the top level, wherever it was found.
  if (record.level > 0 && parent != nullptr) {
    node->parent = parent;
    parent->children.push_back(std::move(node));
  } else {
    tree.top_level.push_back(std::move(node));
  }
  return added;
}

// One record and its subtree, depth first with a stack of its own: nesting is limited only by the
// stream's length. Stops when the stream ends first or `result` reaches `max_nodes`; the nodes
// created up to then stay.
TocLoadEnd LoadSubtree(MemoryStream& stream, TocNode* parent, TocTree& tree,
                       const NodeLoaded& on_node_loaded, size_t max_nodes, TocLoadResult& result) {
  struct Pending {
    TocNode* parent;
    int32_t records_left;
  };
  std::vector<Pending> stack{{parent, 1}};
  while (!stack.empty()) {
    if (stack.back().records_left <= 0) {
      stack.pop_back();
      continue;
    }
    --stack.back().records_left;
    NodeRecord record;
    // Each node takes a whole record of the stream (at least kMinTocNodeRecord bytes), so the
    // stream's length bounds the nodes; a complete record past `max_nodes` ends the load.
    if (!ReadNodeRecord(stream, record)) return TocLoadEnd::kCutShort;
    if (result.nodes >= max_nodes) return TocLoadEnd::kTooManyNodes;
    ++result.nodes;
    const int32_t child_count = record.child_count;
    TocNode& node = AddNode(std::move(record), stack.back().parent, tree);
    if (on_node_loaded) on_node_loaded(node);
    // Every frame stands for a record already read, so the stack is bounded by the stream.
    if (child_count > 0) stack.push_back({&node, child_count});
  }
  return TocLoadEnd::kComplete;
}

}  // namespace

TocNode::~TocNode() {
  std::vector<std::unique_ptr<TocNode>> doomed = std::move(children);
  while (!doomed.empty()) {
    std::unique_ptr<TocNode> node = std::move(doomed.back());
    doomed.pop_back();
    for (auto& child : node->children) doomed.push_back(std::move(child));
    node->children.clear();
  }
}

Bytes ReadCountedString(MemoryStream& stream) {
  Bytes text;
  ReadCounted(stream, text);
  return text;
}

TocLoadResult LoadNode(MemoryStream& stream, TocNode* parent, TocTree& tree,
                       const NodeLoaded& on_node_loaded, size_t max_nodes) {
  TocLoadResult result;
  result.end = LoadSubtree(stream, parent, tree, on_node_loaded, max_nodes, result);
  return result;
}

TocLoadResult LoadTree(MemoryStream& stream, TocTree& tree, const NodeLoaded& on_node_loaded,
                       size_t max_nodes) {
  tree.top_level.clear();
  TocLoadResult result;
  int32_t top_count = 0;
  if (!ReadInt32(stream, top_count)) {
    // No record at all gives an empty stream, which books may have; a few bytes are a fault.
    if (stream.size() > 0) result.end = TocLoadEnd::kCutShort;
    return result;
  }
  for (int32_t i = 0; i < top_count && result.end == TocLoadEnd::kComplete; ++i)
    result.end = LoadSubtree(stream, nullptr, tree, on_node_loaded, max_nodes, result);
  return result;
}

std::string TocLoadProblem(const TocLoadResult& result, size_t max_nodes) {
  switch (result.end) {
    case TocLoadEnd::kComplete:
      return {};
    case TocLoadEnd::kCutShort:
      return "the table of contents (XTOC.KUVE) ends inside an entry; the " +
             std::to_string(result.nodes) + " entries before it are shown";
    case TocLoadEnd::kTooManyNodes:
      return "the table of contents (XTOC.KUVE) has more than " + std::to_string(max_nodes) +
             " entries, the most the viewer shows; the first " + std::to_string(result.nodes) +
             " are shown";
  }
  return {};
}

}  // namespace ebook
