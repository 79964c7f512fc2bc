#include "viewer/tree_view_ex.h"

#include <QHeaderView>

#include "viewer/qt_text.h"

namespace ebook {
namespace {

// Qt's items free and lay out their children recursively; deeper nodes are shown at this depth,
// after their parent.
constexpr int kMaxShownDepth = 256;

}  // namespace

TTreeNode::TTreeNode(TTreeViewEx& owner, const TocNode& node, int depth)
    : QTreeWidgetItem(Type),
      ImageIndex(node.image_index),
      StateIndex(node.state_index),
      SelectedIndex(node.selected_index),
      owner_(&owner),
      node_(node),
      depth_(depth) {
  node.shown_by = this;
}

TTreeNode::~TTreeNode() {
  if (node_.shown_by == this) node_.shown_by = nullptr;
}

QVariant TTreeNode::data(int column, int role) const {
  if (column == 0 && role == Qt::DecorationRole)
    return owner_->ImageOf(const_cast<TTreeNode&>(*this));
  if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
    return BookText(node_.caption);
  return QTreeWidgetItem::data(column, role);
}

TTreeViewEx::TTreeViewEx(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(19);
  setRootIsDecorated(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

TTreeViewEx::~TTreeViewEx() {
  // The items reach into the tree's nodes and index: they go first.
  clear();
}

TocLoadResult TTreeViewEx::LoadTree(MemoryStream* stream) {
  if (stream == nullptr) return {};
  clear();
  return ebook::LoadTree(*stream, tree_, [this](TocNode& node) { AddItem(node); });
}

TocLoadResult TTreeViewEx::LoadNode(MemoryStream* stream, TTreeNode* parent) {
  if (stream == nullptr) return {};
  TocNode* parent_node = nullptr;
  if (parent != nullptr && parent->owner_ == this)
    parent_node = const_cast<TocNode*>(&parent->node());
  return ebook::LoadNode(*stream, parent_node, tree_, [this](TocNode& node) { AddItem(node); });
}

Bytes TTreeViewEx::ReadCountedString(MemoryStream* stream) {
  return stream ? ebook::ReadCountedString(*stream) : Bytes();
}

Bytes TTreeViewEx::SaveTree() {
  return WriteTocStream(tree_, [this](const TocNode& node) {
    int32_t size = node.data ? static_cast<int32_t>(node.data->size()) : 0;
    TTreeNode* item = ItemOf(&node);
    if (OnRequestDataSize && item) OnRequestDataSize(*this, *item, size);
    return size;
  });
}

void TTreeViewEx::AddItem(const TocNode& node) {
  QTreeWidgetItem* holder = node.parent ? ItemOf(node.parent) : nullptr;
  auto* parent = static_cast<TTreeNode*>(holder);
  if (parent && parent->depth_ >= kMaxShownDepth - 1)
    parent = static_cast<TTreeNode*>(parent->QTreeWidgetItem::parent());
  auto* item = new TTreeNode(*this, node, parent ? parent->depth_ + 1 : 0);
  if (parent) {
    parent->addChild(item);
  } else {
    addTopLevelItem(item);
  }
  if (OnNodeLoaded) OnNodeLoaded(*this, *item);
}

const TocNode* TTreeViewEx::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr || item->type() != TTreeNode::Type) return nullptr;
  const auto* node = static_cast<const TTreeNode*>(item);
  return node->owner_ == this ? &node->node() : nullptr;
}

TTreeNode* TTreeViewEx::ItemOf(const TocNode* node) const {
  if (node == nullptr) return nullptr;
  auto* item = static_cast<TTreeNode*>(node->shown_by);
  return item != nullptr && item->owner_ == this ? item : nullptr;
}

QIcon TTreeViewEx::ImageOf(TTreeNode& node) {
  if (OnGetImageIndex) OnGetImageIndex(*this, node);
  if (OnGetSelectedIndex) OnGetSelectedIndex(*this, node);
  const int index = node.isSelected() ? node.SelectedIndex : node.ImageIndex;
  if (index < 0 || index >= static_cast<int>(images_.size())) return QIcon();
  return images_[static_cast<size_t>(index)];
}

int TTreeViewEx::ShownImageIndex(const QTreeWidgetItem* item) const {
  if (item == nullptr || item->type() != TTreeNode::Type) return -1;
  auto& node = const_cast<TTreeNode&>(static_cast<const TTreeNode&>(*item));
  if (OnGetImageIndex) OnGetImageIndex(const_cast<TTreeViewEx&>(*this), node);
  if (OnGetSelectedIndex) OnGetSelectedIndex(const_cast<TTreeViewEx&>(*this), node);
  const int index = node.isSelected() ? node.SelectedIndex : node.ImageIndex;
  return index >= 0 && index < static_cast<int>(images_.size()) ? index : -1;
}

}  // namespace ebook
