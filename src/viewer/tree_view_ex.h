#pragma once
// The tree control of the table of contents and the search results, with its stream loader. The
// nodes and their data blocks read from a stream are kept until the tree is loaded again.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

#include "controls/toc_stream.h"

namespace ebook {

class TTreeViewEx;

// One node on screen with the indexes a stream stores for it. The tree asks its image handlers for
// the indexes whenever it draws the node. Its caption is the node's, read when it is drawn: a
// large tree keeps no second copy of every caption.
class TTreeNode : public QTreeWidgetItem {
 public:
  static constexpr int Type = QTreeWidgetItem::UserType + 1;
  ~TTreeNode() override;

  int ImageIndex = 0;
  int StateIndex = -1;
  int SelectedIndex = 0;

  // The node read from the stream; its data block lives as long as the tree keeps it.
  const TocNode& node() const { return node_; }
  const std::optional<Bytes>& Data() const { return node_.data; }

  QVariant data(int column, int role) const override;

 private:
  friend class TTreeViewEx;
  TTreeNode(TTreeViewEx& owner, const TocNode& node, int depth);

  TTreeViewEx* owner_;
  const TocNode& node_;
  int depth_;  // 0 at the top level
};

class TTreeViewEx : public QTreeWidget {
 public:
  using NodeEvent = std::function<void(TTreeViewEx& sender, TTreeNode& node)>;
  using RequestDataSizeEvent =
      std::function<void(TTreeViewEx& sender, TTreeNode& node, int32_t& size)>;

  explicit TTreeViewEx(QWidget* parent = nullptr);
  ~TTreeViewEx() override;

  // Raised for every node right after it was added with its indexes and data, before its children
  // are read.
  NodeEvent OnNodeLoaded;
  // Asked once per node by SaveTree: how many bytes of the node's data block go into the stream.
  RequestDataSizeEvent OnRequestDataSize;
  // Asked whenever a node is drawn; they may change the node's ImageIndex and SelectedIndex.
  NodeEvent OnGetImageIndex;
  NodeEvent OnGetSelectedIndex;
  // The pictures that ImageIndex and SelectedIndex name; an index outside them shows none.
  void SetImages(std::vector<QIcon> images) { images_ = std::move(images); }

  // Replaces every node with the stream's tree; a null stream changes nothing. A stream cut short
  // keeps the nodes read up to there, and so does one past kMaxTocNodes nodes; the result says
  // which.
  TocLoadResult LoadTree(MemoryStream* stream);
  // Reads one node record and its subtree; `parent` is the node whose child list is being read, or
  // nullptr at the top level. The node bound counts this call's nodes.
  TocLoadResult LoadNode(MemoryStream* stream, TTreeNode* parent);
  // A 32-bit count, then that many bytes; empty for a null stream.
  static Bytes ReadCountedString(MemoryStream* stream);
  // The loaded tree as a stream.
  Bytes SaveTree();

  // The node read from the stream that an item shows; nullptr for none (other items, nullptr).
  const TocNode* NodeOf(const QTreeWidgetItem* item) const;
  // The item that shows a node of the loaded tree; nullptr for none.
  TTreeNode* ItemOf(const TocNode* node) const;
  const TocTree& tree() const { return tree_; }

  // The picture a node shows now, after asking the handlers; -1 for none.
  int ShownImageIndex(const QTreeWidgetItem* item) const;

 private:
  friend class TTreeNode;
  void AddItem(const TocNode& node);
  QIcon ImageOf(TTreeNode& node);

  TocTree tree_;
  std::vector<QIcon> images_;
};

}  // namespace ebook
