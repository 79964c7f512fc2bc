#pragma once
// The tree control of the table of contents: shows the tree read from a table-of-contents stream
// and keeps each node's data block for the rest of the run.

#include <QTreeWidget>

#include "controls/toc_stream.h"

namespace ebook {

class TTreeViewEx : public QTreeWidget {
 public:
  explicit TTreeViewEx(QWidget* parent = nullptr);

  // Replaces every node with the stream's tree; a null stream changes nothing.
  void LoadTree(MemoryStream* stream);

  // The node read from the stream that an item shows; nullptr for none.
  const TocNode* NodeOf(const QTreeWidgetItem* item) const;
  const TocTree& tree() const { return tree_; }

 private:
  TocTree tree_;
};

}  // namespace ebook
