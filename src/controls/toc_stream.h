#pragma once
// The table-of-contents stream (record XTOC.KUVE): its reader, which builds a plain tree that the
// tree widget shows, and its writer, which the book builder uses.
//
// All integers are 32-bit signed little-endian. Stream: TopCount, then TopCount node records.
// Node record: TextLength, Text, Level, ImageIndex, StateIndex, SelectedIndex, DataSize, Data,
// ChildCount, then ChildCount node records.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "units/byte_text.h"
#include "units/memory_stream.h"

namespace ebook {

struct TocNode {
  Bytes caption;
  int32_t level = 0;           // as stored; the reader already applied it to the tree's shape
  int32_t image_index = 0;     // as stored
  int32_t state_index = -1;    // as stored
  int32_t selected_index = 0;  // as stored
  std::optional<Bytes> data;   // the node's data block; none when DataSize was 0 or less
  std::vector<std::unique_ptr<TocNode>> children;
  TocNode* parent = nullptr;  // none for a top-level node
  // The item of the one view that shows this node, set and cleared by that view: finding it takes
  // no index of its own (a tree may hold a million nodes).
  mutable void* shown_by = nullptr;

  // Frees the subtree without recursion: a stream may nest nodes as deep as its length allows.
  ~TocNode();
};

struct TocTree {
  std::vector<std::unique_ptr<TocNode>> top_level;
};

// Called for every node right after it was added, before its children are read.
using NodeLoaded = std::function<void(TocNode&)>;

// The most nodes one stream may give. A real table of contents has thousands of entries; a
// hostile record of a few hundred kilobytes inflates to hundreds of megabytes of 28-byte records,
// and each node costs a few hundred bytes more in the tree control than in the stream.
inline constexpr size_t kMaxTocNodes = 1000000;
// The shortest node record: seven 32-bit fields and nothing else. A stream of N bytes therefore
// never gives more than N / 28 nodes, whatever its counts announce.
inline constexpr size_t kMinTocNodeRecord = 28;

// How a load ended: every announced record read, the stream ending inside a record (the nodes
// before it are kept), or the node bound reached (the first `max_nodes` nodes are kept).
enum class TocLoadEnd { kComplete, kCutShort, kTooManyNodes };
struct TocLoadResult {
  size_t nodes = 0;  // created by this load
  TocLoadEnd end = TocLoadEnd::kComplete;
};

// What the reader is told about a load that did not end complete; empty for a complete one.
std::string TocLoadProblem(const TocLoadResult& result, size_t max_nodes = kMaxTocNodes);

// Reads a 32-bit count, then that many bytes (empty when the count is 0 or less).
Bytes ReadCountedString(MemoryStream& stream);

// Reads one node record and its subtree; `parent` is the node whose child list is being read
// (nullptr at the top). New nodes go into `tree`, at most `max_nodes` of them.
TocLoadResult LoadNode(MemoryStream& stream, TocNode* parent, TocTree& tree,
                       const NodeLoaded& on_node_loaded = {}, size_t max_nodes = kMaxTocNodes);

// Replaces `tree` with the whole stream. A stream cut short keeps the nodes read so far; past
// `max_nodes` nodes the load stops and keeps those.
TocLoadResult LoadTree(MemoryStream& stream, TocTree& tree, const NodeLoaded& on_node_loaded = {},
                       size_t max_nodes = kMaxTocNodes);

// Writes `tree` as a stream. `data_size` answers how many bytes of a node's data block belong in
// the stream (the viewer's tree always answers 512); without it the whole block is written.
using RequestDataSize = std::function<int32_t(const TocNode&)>;
Bytes WriteTocStream(const TocTree& tree, const RequestDataSize& data_size = {});

// The 512-byte data block of a node: caption and page name as length-prefixed slots of 255 bytes.
inline constexpr size_t kTocNodeDataSize = 512;
inline constexpr size_t kTocSlotCapacity = 255;
// Raises std::length_error when a text is longer than 255 bytes.
Bytes MakeTocNodeData(std::string_view caption, std::string_view page_name);
// The page name of a data block; none when the block is absent or shorter than 512 bytes or its
// page-name length byte is 0. Never reads outside the block.
std::optional<Bytes> TocPageName(const std::optional<Bytes>& data);

}  // namespace ebook
