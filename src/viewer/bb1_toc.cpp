// The table of contents in the window: the node a selection opens, the pictures of the nodes, and
// showing and hiding the side pane.
#include "viewer/bb1.h"
#include "viewer/rules/toc_rules.h"

namespace ebook {

void TBB1::BindToc() {
  TOCtree->SetImages({ImagesVST2.begin(), ImagesVST2.end()});
  TOCtree->OnGetImageIndex = [this](TTreeViewEx&, TTreeNode& node) { TOCtreeGetImageIndex(node); };
  TOCtree->OnGetSelectedIndex = [this](TTreeViewEx&, TTreeNode& node) {
    TOCtreeGetSelectedIndex(node);
  };
  TOCtree->OnRequestDataSize = [this](TTreeViewEx&, TTreeNode& node, int32_t& size) {
    TOCtreeRequestDataSize(node, size);
  };
  connect(SpeedButton[12], &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
  // Both close buttons, the search panel's and the table of contents', hide the whole pane.
  connect(SpeedButton[10], &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
  connect(SpeedButton[11], &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
}

// The handler looks at the tree's selection, whatever node the change was about.
void TBB1::TOCtreeChange() {
  const QList<QTreeWidgetItem*> selected = TOCtree->selectedItems();
  const TocNode* node = selected.isEmpty() ? nullptr : TOCtree->NodeOf(selected.front());
  if (node) {
    if (const std::optional<Bytes> url = TocPageURL(BaseURL, node->data)) OpenPageURL(*url);
  }
  if (FirstDocumentComplete && !TocPanel->isHidden()) TOCtree->setFocus();
}

void TBB1::TOCtreeGetImageIndex(TTreeNode& node) {
  node.ImageIndex = TocImageIndex(node.node().parent != nullptr, node.isExpanded());
}

void TBB1::TOCtreeGetSelectedIndex(TTreeNode& node) {
  node.SelectedIndex = node.ImageIndex;
}

void TBB1::TOCtreeRequestDataSize(TTreeNode&, int32_t& size) {
  size = static_cast<int32_t>(kTocNodeDataSize);
}

void TBB1::SpeedButton12Click() {
  TocPanel->show();
  SearchPanel->hide();
  ShowSplitter(true);
  Panel2->show();
}

void TBB1::SpeedButton10Click() {
  Panel2->hide();
  ShowSplitter(false);
  TocPanel->hide();
  SearchPanel->hide();
}

}  // namespace ebook
