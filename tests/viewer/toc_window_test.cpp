// The table of contents in the window: the tree widget's loader and events, the pictures of the
// nodes, the page a node opens, and the side pane's buttons and splitter.
#include <QApplication>
#include <QSplitterHandle>
#include <QTest>

#include "controls/toc_stream.h"
#include "engine/page_address.h"
#include "viewer/qt_text.h"
#include "window_fixture.h"

namespace ebook {
namespace {

using Nodes = std::vector<std::unique_ptr<TocNode>>;

TocNode& AddNode(Nodes& list, TocNode* parent, const std::string& caption, const std::string& page,
                 std::optional<Bytes> data = {}) {
  list.push_back(std::make_unique<TocNode>());
  TocNode& node = *list.back();
  node.caption = caption;
  node.level = parent ? parent->level + 1 : 0;
  node.parent = parent;
  node.data = data ? data : MakeTocNodeData(caption, page);
  return node;
}

// Book     1.htm
//   Part   2.htm
//     Leaf 3.htm
// Single   4.htm
TocTree NestedTree() {
  TocTree tree;
  TocNode& book = AddNode(tree.top_level, nullptr, "Book", "1.htm");
  TocNode& part = AddNode(book.children, &book, "Part", "2.htm");
  AddNode(part.children, &part, "Leaf", "3.htm");
  AddNode(tree.top_level, nullptr, "Single", "4.htm");
  return tree;
}

class Contents : public WindowTest {
 protected:
  static TestBook Book(const Bytes& toc, const std::string& data = Data({{10, '1'}})) {
    TestBook book = PagesBook();
    book.Add("4.HTM", "<html><body><p id=\"t\">page four</p></body></html>")
        .Add("XTOC.KUVE", toc)
        .Settings({"[cSettings]", "DATA=" + data, "home=1.htm", "[PFiles]", "UseTOC=1"});
    return book;
  }
};

TEST_F(Contents, PicturesFollowTheNodesPlaceAndState) {
  auto window = Open(Book(WriteTocStream(NestedTree())));
  window->SpeedButton[12]->click();
  TTreeViewEx& tree = *window->TOCtree;
  QTreeWidgetItem* book = tree.topLevelItem(0);
  QTreeWidgetItem* part = book->child(0);
  QTreeWidgetItem* leaf = part->child(0);
  QTreeWidgetItem* single = tree.topLevelItem(1);
  const auto icon_key = [](QTreeWidgetItem* item) {
    return item->data(0, Qt::DecorationRole).value<QIcon>().cacheKey();
  };
  const auto picture = [&](QTreeWidgetItem* item) {
    Pump(50);
    return tree.viewport()->grab(tree.visualItemRect(item)).toImage();
  };

  tree.collapseAll();
  EXPECT_EQ(tree.ShownImageIndex(book), 0);  // closed book
  EXPECT_EQ(tree.ShownImageIndex(single), 0);
  EXPECT_EQ(icon_key(book), window->ImagesVST2[0].cacheKey());
  const QImage closed = picture(book);

  book->setExpanded(true);
  EXPECT_EQ(tree.ShownImageIndex(book), 1);  // open book
  EXPECT_EQ(icon_key(book), window->ImagesVST2[1].cacheKey());
  EXPECT_NE(picture(book), closed);          // and the reader sees it change
  EXPECT_EQ(tree.ShownImageIndex(part), 2);  // a nested node is a page, children or not
  part->setExpanded(true);
  EXPECT_EQ(tree.ShownImageIndex(part), 2);
  EXPECT_EQ(tree.ShownImageIndex(leaf), 2);
  EXPECT_EQ(icon_key(leaf), window->ImagesVST2[2].cacheKey());

  // Selected nodes show the same picture; the stored state index stays as it came.
  tree.setCurrentItem(book);
  EXPECT_EQ(tree.ShownImageIndex(book), 1);
  auto* node = static_cast<TTreeNode*>(book);
  EXPECT_EQ(node->SelectedIndex, node->ImageIndex);
  EXPECT_EQ(node->StateIndex, -1);
  book->setExpanded(false);
  EXPECT_EQ(tree.ShownImageIndex(book), 0);
  for (const QIcon& image : window->ImagesVST2) {
    EXPECT_EQ(image.availableSizes(), QList<QSize>{QSize(16, 16)});
  }
}

TEST_F(Contents, NodesOpenTheirPageByItsNameAsTyped) {
  TocTree tree;
  AddNode(tree.top_level, nullptr, "One", "1.htm");
  AddNode(tree.top_level, nullptr, "Action", " \ta Action.htm  ");
  AddNode(tree.top_level, nullptr, "Heading", "");
  // Blocks shorter than 512 bytes open nothing, even with a page name inside them.
  Bytes short_block = MakeTocNodeData("Short", "2.htm");
  short_block.resize(300);
  AddNode(tree.top_level, nullptr, "Short", "", short_block);
  AddNode(tree.top_level, nullptr, "No data", "", Bytes());
  AddNode(tree.top_level, nullptr, "Two", "2.htm");
  for (char extraction : {'0', '1'}) {
    SCOPED_TRACE(extraction);
    auto window = Open(Book(WriteTocStream(tree), Data({{18, extraction}})));
    ASSERT_TRUE(WaitForPage(*window));
    TTreeViewEx& toc = *window->TOCtree;
    ASSERT_EQ(toc.topLevelItemCount(), 6);
    EXPECT_EQ(toc.NodeOf(toc.topLevelItem(4))->data, std::nullopt);

    toc.setCurrentItem(toc.topLevelItem(1));
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "action page"; }));
    if (extraction == '0') {
      EXPECT_EQ(window->webbrowser1->LocationURL(), "http://ebook/a%20Action.htm");
      // Handed to the engine in its own form, the name exactly as typed.
      EXPECT_EQ(window->webbrowser1->page()->requestedUrl(),
                EngineFormOf(QUrl("http://ebook/a Action.htm")));
    } else {
      EXPECT_EQ(window->webbrowser1->page()->requestedUrl(),
                QUrl::fromLocalFile(QString::fromStdString(window->BaseURL) + "a Action.htm"));
    }
    const QString action = window->webbrowser1->LocationURL();
    for (int heading : {2, 3, 4}) {
      toc.setCurrentItem(toc.topLevelItem(heading));
      Pump(300);
      EXPECT_EQ(toc.currentItem(), toc.topLevelItem(heading));  // the selection moves all the same
      EXPECT_EQ(window->webbrowser1->LocationURL(), action) << heading;
      EXPECT_FALSE(window->webbrowser1->Busy()) << heading;
    }
    toc.setCurrentItem(toc.topLevelItem(5));
    EXPECT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
  }
}

// However a page opens (a link, the command line, Back, a same-page anchor), the tree marks its
// node, opening its parents, and opens nothing more; a page without a node marks none. A click on
// the marked node while another part of its page is shown opens the node's page.
TEST_F(Contents, TheTreeFollowsThePageOnScreen) {
  TocTree tree = NestedTree();
  // More entries for page four ("Single" is one): the page at the anchor marks its entry, any
  // other part of it the first entry without an anchor, or the one of them that opened it.
  AddNode(tree.top_level, nullptr, "Four at the end", "4.htm#end");
  AddNode(tree.top_level, nullptr, "Four", "4.htm");
  for (char extraction : {'0', '1'}) {
    SCOPED_TRACE(extraction);
    TestBook book = Book(WriteTocStream(tree), Data({{18, extraction}}));
    book.Add("4.HTM",
             "<html><body><p id=\"t\">page four</p><p style=\"margin-top:3000px\" id=\"end\">"
             "end</p></body></html>");
    auto window = Open(book, {"3.htm"});
    ASSERT_TRUE(WaitForPage(*window));
    TTreeViewEx& toc = *window->TOCtree;
    const auto marked = [&] {
      const QList<QTreeWidgetItem*> selected = toc.selectedItems();
      return selected.isEmpty() ? QString("-") : selected.front()->text(0);
    };
    int loads = 0;
    QObject::connect(window.get(), &TBB1::DocumentCompleted, [&] { ++loads; });
    // The command line's page is a leaf: its parents are opened to show it.
    EXPECT_EQ(marked(), "Leaf");
    EXPECT_TRUE(toc.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(toc.topLevelItem(0)->child(0)->isExpanded());

    const QString base = QString::fromStdString(window->BaseURL);
    const auto open = [&](const QString& page, const char* mark) {
      window->OpenPageURL(TextBytes(base + page));
      EXPECT_TRUE(WaitUntil([&] { return PageMark(*window) == mark && !window->webbrowser1->Busy(); }));
    };
    open("2.htm", "page two");
    EXPECT_EQ(marked(), "Part");
    open("a action.htm", "action page");
    EXPECT_EQ(marked(), "-");
    window->SpeedButton[1]->click();  // Back
    EXPECT_TRUE(WaitUntil([&] { return marked() == "Part"; }));
    open("4.htm#end", "page four");
    EXPECT_EQ(marked(), "Four at the end");
    // A same-page step to another anchor.
    loads = 0;
    RunScript(window->webbrowser1->page(), "location.hash = 't'");
    EXPECT_TRUE(WaitUntil([&] { return marked() == "Single"; }))
        << window->webbrowser1->LocationURL().toStdString();
    Pump(300);
    EXPECT_EQ(loads, 0) << "marking a node opened its page again";
    // The marked node clicked while the page is shown at its anchor "t": the node's own page.
    QTreeWidgetItem* four = toc.topLevelItem(3);
    ASSERT_EQ(four->text(0), "Four");
    RunScript(window->webbrowser1->page(), "location.hash = 'end'");
    EXPECT_TRUE(WaitUntil([&] { return marked() == "Four at the end"; }));
    toc.setCurrentItem(four);
    EXPECT_TRUE(WaitUntil([&] { return Script(*window, "location.hash") == ""; }));
    const QRect place = toc.visualItemRect(four);
    RunScript(window->webbrowser1->page(), "location.hash = 't'");
    EXPECT_TRUE(WaitUntil([&] { return Script(*window, "location.hash") == "#t"; }));
    ASSERT_EQ(marked(), "Four");
    QTest::mouseClick(toc.viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_TRUE(WaitUntil([&] { return Script(*window, "location.hash") == ""; }));
  }
}

TEST_F(Contents, ContentButtonShowsThePaneAndEitherCloseButtonHidesIt) {
  auto window = Open(Book(WriteTocStream(NestedTree())));
  ASSERT_FALSE(window->SpeedButton[12]->isHidden());
  EXPECT_TRUE(window->Panel2->isHidden());
  for (int close : {11, 10}) {
    SCOPED_TRACE(close);
    window->SpeedButton[12]->click();
    EXPECT_FALSE(window->Panel2->isHidden());
    EXPECT_FALSE(window->TocPanel->isHidden());
    EXPECT_TRUE(window->SearchPanel->isHidden());
    EXPECT_TRUE(window->SplitterShown());
    EXPECT_EQ(window->Splitter1->handleWidth(), 5);
    if (close == 10) {  // the search panel in its place, as its own button leaves it
      window->TocPanel->hide();
      window->SearchPanel->show();
    }
    window->SpeedButton[close]->click();
    EXPECT_TRUE(window->Panel2->isHidden());
    EXPECT_TRUE(window->TocPanel->isHidden());
    EXPECT_TRUE(window->SearchPanel->isHidden());
    EXPECT_FALSE(window->SplitterShown());
  }
}

TEST_F(Contents, ThePaneKeepsItsMinimumWidthWhenDragged) {
  auto window = Open(Book(WriteTocStream(NestedTree())));
  window->SpeedButton[12]->click();
  Pump(100);
  QSplitterHandle* handle = window->Splitter1->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip - QPoint(200, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(200, 0));
  Pump(50);
  EXPECT_EQ(window->Panel2->width(), 163);
  // And grows when dragged the other way.
  const QPoint back = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, back);
  QTest::mouseMove(handle, back + QPoint(120, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, back + QPoint(120, 0));
  Pump(50);
  EXPECT_EQ(window->Panel2->width(), 283);
}

// The loader's own interface, on a tree of its own.
TEST_F(Contents, LoaderRaisesItsEventsAndKeepsTheDataBlocks) {
  TTreeViewEx tree;
  std::vector<std::string> loaded;
  tree.OnNodeLoaded = [&](TTreeViewEx& sender, TTreeNode& node) {
    EXPECT_EQ(&sender, &tree);
    // Added, with its indexes and data, before its children.
    EXPECT_EQ(node.childCount(), 0);
    EXPECT_EQ(tree.ItemOf(&node.node()), &node);
    EXPECT_TRUE(node.Data().has_value());
    const QTreeWidgetItem* parent = node.QTreeWidgetItem::parent();
    loaded.push_back((parent ? parent->text(0).toStdString() + "/" : "") +
                     node.text(0).toStdString());
  };
  TocTree source = NestedTree();
  source.top_level[1]->image_index = 7;
  source.top_level[1]->state_index = 3;
  source.top_level[1]->selected_index = 9;
  const Bytes stream_bytes = WriteTocStream(source);
  MemoryStream stream;
  StringToStream(stream_bytes, stream);
  tree.LoadTree(&stream);
  EXPECT_EQ(stream.remaining(), 0u);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Book", "Book/Part", "Part/Leaf", "Single"}));
  auto* single = static_cast<TTreeNode*>(tree.topLevelItem(1));
  EXPECT_EQ(single->ImageIndex, 7);  // as stored, until a handler says otherwise
  EXPECT_EQ(single->StateIndex, 3);
  EXPECT_EQ(single->SelectedIndex, 9);
  EXPECT_EQ(TocPageName(single->Data()), "4.htm");

  // A null stream keeps the nodes.
  tree.LoadTree(nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(TTreeViewEx::ReadCountedString(nullptr), "");

  // One more record under a node: a positive level nests, level 0 joins the top level.
  TocTree more;
  AddNode(more.top_level, nullptr, "Nested", "5.htm").level = 1;
  AddNode(more.top_level, nullptr, "Top", "6.htm").level = 0;
  const Bytes records = WriteTocStream(more).substr(4);  // without TopCount
  StringToStream(records, stream);
  tree.LoadNode(&stream, single);
  tree.LoadNode(&stream, single);
  ASSERT_EQ(single->childCount(), 1);
  EXPECT_EQ(single->child(0)->text(0), "Nested");
  ASSERT_EQ(tree.topLevelItemCount(), 3);
  EXPECT_EQ(tree.topLevelItem(2)->text(0), "Top");

  // Writing asks for each node's data size once; the viewer's answer keeps 512 bytes.
  std::vector<std::string> asked;
  tree.OnRequestDataSize = [&](TTreeViewEx&, TTreeNode& node, int32_t& size) {
    asked.push_back(node.text(0).toStdString());
    EXPECT_EQ(size, 512);
    size = node.text(0) == "Leaf" ? 0 : 512;
  };
  MemoryStream saved;
  StringToStream(tree.SaveTree(), saved);
  EXPECT_EQ(asked.size(), 6u);
  TTreeViewEx reloaded;
  reloaded.LoadTree(&saved);
  ASSERT_EQ(reloaded.topLevelItemCount(), 3);
  EXPECT_EQ(reloaded.topLevelItem(0)->child(0)->child(0)->text(0), "Leaf");
  EXPECT_EQ(reloaded.NodeOf(reloaded.topLevelItem(0)->child(0)->child(0))->data, std::nullopt);
  EXPECT_EQ(reloaded.NodeOf(reloaded.topLevelItem(1)->child(0))->data->size(), 512u);
}

TEST_F(Contents, WindowAnswersFiveHundredTwelveForEveryNode) {
  auto window = Open(Book(WriteTocStream(NestedTree())));
  int asked = 0;
  const auto handler = window->TOCtree->OnRequestDataSize;
  window->TOCtree->OnRequestDataSize = [&](TTreeViewEx& sender, TTreeNode& node, int32_t& size) {
    size = 3;
    handler(sender, node, size);
    EXPECT_EQ(size, 512);
    ++asked;
  };
  EXPECT_EQ(window->TOCtree->SaveTree(), WriteTocStream(NestedTree()));
  EXPECT_EQ(asked, 4);
}

// A chain of nodes far deeper than the widget can nest: all are shown, stepping still follows the
// chain, and the window goes without trouble.
TEST_F(Contents, DeepChainsAreShownAndSteppedThrough) {
  TocTree tree;
  TocNode* parent = nullptr;
  for (int depth = 0; depth < 2000; ++depth) {
    Nodes& list = parent ? parent->children : tree.top_level;
    parent = &AddNode(list, parent, "n" + std::to_string(depth), depth == 1999 ? "2.htm" : "");
  }
  auto window = Open(Book(WriteTocStream(tree), Data({{20, '1'}})));
  TTreeViewEx& toc = *window->TOCtree;
  ASSERT_EQ(toc.topLevelItemCount(), 1);
  int items = 0;
  for (QTreeWidgetItemIterator it(&toc); *it; ++it) ++items;
  EXPECT_EQ(items, 2000);
  for (int step = 1; step < 2000; ++step) window->listaNext();
  EXPECT_EQ(toc.selectedItems().front()->text(0), "n1999");
  EXPECT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
  window->listaNext();
  EXPECT_EQ(toc.selectedItems().front()->text(0), "n0");
}

// A record of a few kilobytes that inflates to more nodes than the bound: the window shows the
// bound's worth, in stream order, and says so on stderr.
TEST_F(Contents, ARecordPastTheNodeBoundShowsTheFirstNodesAndSaysSo) {
  Bytes toc;
  const auto put = [&toc](int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      toc.push_back(static_cast<char>(static_cast<uint32_t>(value) >> shift & 0xFF));
  };
  // TextLength, Level, ImageIndex, StateIndex, SelectedIndex, DataSize, ChildCount.
  const auto node = [&put](int32_t level, int32_t children) {
    for (int32_t field : {0, level, 0, -1, 0, 0, children}) put(field);
  };
  put(1001);
  for (int group = 0; group < 1001; ++group) {
    node(0, 999);
    for (int child = 0; child < 999; ++child) node(1, 0);
  }
  testing::internal::CaptureStderr();
  auto window = Open(Book(toc));
  const std::string said = testing::internal::GetCapturedStderr();
  TTreeViewEx& tree = *window->TOCtree;
  ASSERT_EQ(static_cast<size_t>(tree.topLevelItemCount()), kMaxTocNodes / 1000);
  EXPECT_EQ(tree.topLevelItem(999)->childCount(), 999);
  EXPECT_NE(said.find("ebook: the table of contents (XTOC.KUVE) has more than 1000000 entries"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace ebook
