// The table of contents in the window: the node a selection opens, the pictures of the nodes, and
// showing and hiding the side pane.
#include "viewer/bb1.h"
#include "viewer/rules/toc_rules.h"

#include <QUrl>
#include <QWebEnginePage>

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
  // The tree marks the page on screen however it was opened (same-page anchors included), and a
  // click on the marked node while another page is shown opens the node's page.
  connect(webbrowser1->page(), &QWebEnginePage::urlChanged, this, [this] { FollowPageInToc(); });
  connect(TOCtree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { TOCtreeClick(item); });
  connect(SpeedButton[kContentButton], &QToolButton::clicked, this,
          [this] { SpeedButton12Click(); });
  // Both close buttons, the search panel's and the table of contents', hide the whole pane.
  connect(SpeedButton[kSearchCloseButton], &QToolButton::clicked, this,
          [this] { SpeedButton10Click(); });
  connect(SpeedButton[kTocCloseButton], &QToolButton::clicked, this,
          [this] { SpeedButton10Click(); });
}

// The handler looks at the tree's selection, whatever node the change was about.
void TBB1::TOCtreeChange() {
  // Marking the page on screen opens nothing.
  if (following_page_) return;
  const QList<QTreeWidgetItem*> selected = TOCtree->selectedItems();
  const TocNode* node = selected.isEmpty() ? nullptr : TOCtree->NodeOf(selected.front());
  if (node) {
    if (const std::optional<Bytes> url = TocPageURL(BaseURL, node->data)) OpenPageURL(*url);
  }
  if (FirstDocumentComplete && !TocPanel->isHidden()) TOCtree->setFocus();
}

// The page on screen as the contents name pages; none for a page outside the book.
std::optional<PageKey> TBB1::ShownPageKey() const {
  const QUrl address(webbrowser1->LocationURL());
  const QString anchor = address.fragment(QUrl::FullyDecoded);
  const std::string base = BaseURL;
  if (address.isLocalFile()) {
    const std::string path = address.toLocalFile().toStdString();
    if (base.empty() || !path.starts_with(base)) return std::nullopt;
    return ShownKey(std::string_view(path).substr(base.size()), anchor.toStdString());
  }
  const std::string without_anchor =
      address.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toString().toStdString();
  if (base.empty() || !LowerAsciiLetters(without_anchor).starts_with(LowerAsciiLetters(base)))
    return std::nullopt;
  return ShownKey(address.path(QUrl::FullyDecoded).toStdString(), anchor.toStdString());
}

void TBB1::FollowPageInToc() {
  if (TOCtree->topLevelItemCount() == 0) return;
  if (!toc_pages_) toc_pages_ = std::make_unique<TocPageIndex>(TOCtree->tree());
  const std::optional<PageKey> shown = ShownPageKey();
  const TocNode* node = shown ? toc_pages_->Find(*shown) : nullptr;
  // A page the contents list twice, alike, keeps the entry that opened it, so that stepping
  // through the contents goes on from there.
  const QList<QTreeWidgetItem*> selected = TOCtree->selectedItems();
  const TocNode* marked = selected.isEmpty() ? nullptr : TOCtree->NodeOf(selected.front());
  const auto key_of = [](const TocNode* of) {
    const std::optional<Bytes> page = of ? TocPageName(of->data) : std::nullopt;
    return page ? std::optional<PageKey>(EntryKey(*page)) : std::nullopt;
  };
  if (shown && marked && node && marked != node) {
    const std::optional<PageKey> marked_key = key_of(marked);
    if (marked_key && *marked_key == key_of(node)) node = marked;
  }
  TTreeNode* item = node ? TOCtree->ItemOf(node) : nullptr;
  following_page_ = true;
  if (item == nullptr) {
    TOCtree->clearSelection();
  } else {
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
      parent->setExpanded(true);
    TOCtree->setCurrentItem(item);
    item->setSelected(true);
    TOCtree->scrollToItem(item);
  }
  following_page_ = false;
}

void TBB1::TOCtreeClick(QTreeWidgetItem* item) {
  const TocNode* node = TOCtree->NodeOf(item);
  if (node == nullptr || webbrowser1->Busy()) return;
  const std::optional<Bytes> page = TocPageName(node->data);
  if (!page || EntryKey(*page) == ShownPageKey()) return;
  if (const std::optional<Bytes> url = TocPageURL(BaseURL, node->data)) OpenPageURL(*url);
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
