// TBB1's search: the search panel, the search of all pages, its results and the find bar for the
// page on screen.
//
// The search of all pages runs on worker threads, not with a message pump at every byte: they
// inflate and match the records, and the window only adds the finished results, in archive order
// and a few at a time, so it keeps handling its events also while a huge page is searched. A
// search asked for while one runs is ignored, so the result nodes and their record names stay
// paired and the status ends with the count of the search that ran.
//
// By relevance, the results are ranked once all pages are found, and then listed in that order.
// A choice of the pane changed while results are listed (or a search runs) searches again.
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEnginePage>

#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "units/exe_image.h"
#include "units/search_index_reader.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/parallel_page_search.h"
#include "viewer/rules/relevance_results.h"
#include "viewer/rules/result_captions.h"
#include "viewer/rules/search_snippet.h"
#include "viewer/search_result_delegate.h"

namespace ebook {

namespace {

// How many results the window adds before it handles its events again.
constexpr size_t kResultsPerTurn = 64;

QFrame* Bevel(QWidget* parent) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

// Calls `key_press` with the character of every key pressed in the watched control; a key set to
// 0 there never reaches the control.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QObject* parent, std::function<void(char&)> key_press)
      : QObject(parent), key_press_(std::move(key_press)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    char key = 0;
    if (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter) {
      key = '\r';
    } else {
      const QString text = press->text();
      if (text.size() != 1 || text.front().unicode() > 0x7F) return false;
      key = static_cast<char>(text.front().unicode());
    }
    key_press_(key);
    return key == 0;
  }

 private:
  std::function<void(char&)> key_press_;
};

// Calls `key_down` with the Qt::Key of every key pressed in the watched control; a key set to 0
// there never reaches the control.
class KeyDownFilter : public QObject {
 public:
  KeyDownFilter(QObject* parent, std::function<void(int&)> key_down)
      : QObject(parent), key_down_(std::move(key_down)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    int key = static_cast<QKeyEvent*>(event)->key();
    key_down_(key);
    return key == 0;
  }

 private:
  std::function<void(int&)> key_down_;
};

// The search index of the book the viewer carries, opened at the first search: none for a book
// without one or with one that fails its checks, which is then searched page by page. Opened again
// for another image: one at the same place and of the same size differs in its last bytes, which
// end with the index's own checksum.
const SearchIndex* BookSearchIndex() {
  struct Opened {
    const char* data = nullptr;
    size_t size = 0;
    std::string tail;
  };
  static Opened opened;
  static std::optional<SearchIndex> index;
  const std::string_view bytes = ExeImage().bytes();
  const std::string_view tail = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 64));
  if (bytes.data() != opened.data || bytes.size() != opened.size || tail != opened.tail) {
    index = SearchIndex::Open(ExeImage());
    opened = {bytes.data(), bytes.size(), std::string(tail)};
  }
  return index ? &*index : nullptr;
}

}  // namespace

// One search of all pages. It belongs to the window, so closing or destroying the window during
// a search is safe: its workers are stopped and waited for before it goes, and the hourglass goes
// with it.
class SearchRun : public QObject {
 public:
  SearchRun(TBB1& window, std::string text, SearchChoices choices)
      : QObject(&window), window_(window), text_(std::move(text)), choices_(choices) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor_set_ = true;
    // The image is loaded and the workers start once the click has been handled.
    QTimer::singleShot(0, this, [this] { Deliver(); });
  }
  ~SearchRun() override { Stop(); }

  void Stop() {
    stopped_ = true;
    search_.reset();
    RestoreCursor();
  }

 private:
  void RestoreCursor() {
    if (!cursor_set_) return;
    cursor_set_ = false;
    QApplication::restoreOverrideCursor();
  }

  bool ByRelevance() const { return choices_.order == SearchOrder::kRelevance; }

  void Deliver() {
    if (stopped_) return;
    try {
      if (!search_) {
        if (ExeImage().empty()) LoadExeImage();
        // Called on a worker thread: the results are taken on this one, at a later turn of its
        // event loop. Nothing is posted once the search has been stopped.
        search_ = std::make_unique<ParallelPageSearch>(
            ExeImage(), text_, SearchThreads(),
            [this] {
              QMetaObject::invokeMethod(
                  this, [this] { Deliver(); }, Qt::QueuedConnection);
            },
            choices_, BookSearchIndex());
        return;
      }
      if (!ranked_) {
        std::vector<FoundPage> found;
        const bool more = search_->take(found, kResultsPerTurn);
        if (!ByRelevance()) {
          List(found.begin(), found.end());
          if (!more) window_.EndSearch();
          return;
        }
        for (FoundPage& page : found) found_.push_back(std::move(page));
        if (more) return;
        SortByRelevance(found_);
        ranked_ = true;
      }
      // The ranked results, a few at each turn of the event loop.
      const size_t end = std::min(found_.size(), listed_ + kResultsPerTurn);
      List(found_.begin() + static_cast<std::ptrdiff_t>(listed_),
           found_.begin() + static_cast<std::ptrdiff_t>(end));
      listed_ = end;
      if (listed_ < found_.size()) {
        QTimer::singleShot(0, this, [this] { Deliver(); });
        return;
      }
      window_.EndSearch();
    } catch (const std::exception& error) {
      // The pages found up to the failure are listed, ranked among themselves.
      if (ByRelevance() && !ranked_) {
        SortByRelevance(found_);
        List(found_.begin(), found_.end());
      }
      // Everything is restored first; then the error goes to the error box.
      const std::string message = ReaderErrorText(error);
      window_.EndSearch();
      ShowErrorBox(ErrorBoxCaption(), BookText(message));
    }
  }

  void List(std::vector<FoundPage>::iterator begin, std::vector<FoundPage>::iterator end) {
    for (auto page = begin; page != end; ++page) {
      auto* node = new QTreeWidgetItem(window_.SearchTree);
      node->setText(0, QString::fromStdU16String(page->caption));
      ShowSnippet(*node, page->snippet, page->in_markup_only);
      for (const ResultCaptions::Note& note : captions_.Add(page->caption, page->record_name))
        ShowNote(*window_.SearchTree->topLevelItem(static_cast<int>(note.result)), note.text);
      window_.SearchResultNames.push_back(std::move(page->record_name));
    }
  }

  // The line of the page's text under the caption; the tooltip holds both whole, for a pane too
  // narrow for them.
  static void ShowSnippet(QTreeWidgetItem& node, const SearchSnippet& snippet,
                          bool in_markup_only) {
    const QString text = QString::fromStdU16String(snippet.text);
    node.setData(0, kSnippetRole, text);
    node.setData(0, kSnippetHitBeginRole, static_cast<int>(snippet.hit_begin));
    node.setData(0, kSnippetHitLengthRole, static_cast<int>(snippet.hit_length));
    node.setData(0, kSnippetInMarkupRole, in_markup_only);
    ShowToolTip(node);
  }

  // The folder (or name) of a page whose caption another result shares, beside the caption.
  static void ShowNote(QTreeWidgetItem& node, const std::string& note) {
    node.setData(0, kCaptionNoteRole, BookText(note));
    ShowToolTip(node);
  }

  static void ShowToolTip(QTreeWidgetItem& node) {
    QString tip = node.text(0);
    const QString note = node.data(0, kCaptionNoteRole).toString();
    if (!note.isEmpty()) tip += QStringLiteral("  ") + note;
    const QString snippet = node.data(0, kSnippetRole).toString();
    if (!snippet.isEmpty()) {
      tip += QLatin1Char('\n');
      if (node.data(0, kSnippetInMarkupRole).toBool()) tip += SearchResultDelegate::kInMarkupNote;
      tip += snippet;
    }
    node.setToolTip(0, tip);
  }

  TBB1& window_;
  std::string text_;
  const SearchChoices choices_;
  std::unique_ptr<ParallelPageSearch> search_;
  // By relevance: the pages found, ranked once all are; how many of them are listed.
  std::vector<FoundPage> found_;
  bool ranked_ = false;
  size_t listed_ = 0;
  ResultCaptions captions_;
  bool stopped_ = false;
  bool cursor_set_ = false;
};

void TBB1::BuildSearchPanel() {
  SearchPanel = new QFrame(Panel2);
  SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
  auto* search = new QVBoxLayout(SearchPanel);
  search->setContentsMargins(0, 0, 0, 0);

  auto* head = new QHBoxLayout();
  SearchLabel = new QLabel(QStringLiteral("Search"), SearchPanel);
  SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
  QFont bold = SearchLabel->font();
  bold.setBold(true);
  SearchLabel->setFont(bold);
  SpeedButton[kSearchCloseButton] = new QToolButton(SearchPanel);
  SpeedButton[kSearchCloseButton]->setObjectName(QStringLiteral("SpeedButton10"));
  SpeedButton[kSearchCloseButton]->setText(QStringLiteral("X"));
  SpeedButton[kSearchCloseButton]->setAutoRaise(true);
  head->addWidget(SearchLabel, 1);
  head->addWidget(SpeedButton[kSearchCloseButton]);
  search->addLayout(head);
  search->addWidget(Bevel(SearchPanel));

  Label4 = new QLabel(SearchPanel);
  Label4->setObjectName(QStringLiteral("Label4"));
  search->addWidget(Label4);
  Button2 = new QPushButton(SearchPanel);
  Button2->setObjectName(QStringLiteral("Button2"));
  search->addWidget(Button2);
  search->addWidget(Bevel(SearchPanel));

  Label1 = new QLabel(SearchPanel);
  Label1->setObjectName(QStringLiteral("Label1"));
  search->addWidget(Label1);
  Edit1 = new QLineEdit(SearchPanel);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  search->addWidget(Edit1);
  Button1 = new QPushButton(SearchPanel);
  Button1->setObjectName(QStringLiteral("Button1"));
  search->addWidget(Button1);
  // The choices of the search of all pages; the book's defaults are set with its captions.
  auto* choices = new QFormLayout();
  choices->setContentsMargins(0, 0, 0, 0);
  SearchOrderBox = new QComboBox(SearchPanel);
  SearchOrderBox->setObjectName(QStringLiteral("SearchOrderBox"));
  SearchOrderBox->addItem(QStringLiteral("Book order"), static_cast<int>(SearchOrder::kBookOrder));
  SearchOrderBox->addItem(QStringLiteral("Relevance"), static_cast<int>(SearchOrder::kRelevance));
  choices->addRow(QStringLiteral("Order:"), SearchOrderBox);
  SearchMatchBox = new QComboBox(SearchPanel);
  SearchMatchBox->setObjectName(QStringLiteral("SearchMatchBox"));
  SearchMatchBox->addItem(QStringLiteral("Page source"), static_cast<int>(SearchMatch::kSource));
  SearchMatchBox->addItem(QStringLiteral("Page text"), static_cast<int>(SearchMatch::kText));
  choices->addRow(QStringLiteral("Match in:"), SearchMatchBox);
  search->addLayout(choices);
  search->addWidget(Bevel(SearchPanel));

  Label2 = new QLabel(SearchPanel);
  Label2->setObjectName(QStringLiteral("Label2"));
  search->addWidget(Label2);
  SearchTree = new TTreeViewEx(SearchPanel);
  SearchTree->setObjectName(QStringLiteral("SearchTree"));
  // Results are a flat list of captions, read-only, selected by whole rows, without pictures.
  SearchTree->setRootIsDecorated(false);
  SearchTree->setIndentation(19);
  SearchTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchTree->setAllColumnsShowFocus(true);
  SearchTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Each result on two lines: its caption and a line of its page around the searched text.
  SearchTree->setItemDelegate(new SearchResultDelegate(SearchTree));
  search->addWidget(SearchTree, 1);

  Panel4 = new QFrame(SearchPanel);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* status = new QHBoxLayout(Panel4);
  status->setContentsMargins(2, 2, 2, 2);
  Label3 = new QLabel(Panel4);
  Label3->setObjectName(QStringLiteral("Label3"));
  status->addWidget(Label3, 1);
  search->addWidget(Panel4);
}

void TBB1::BindSearch() {
  connect(SpeedButton[kSearchButton], &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  // A click opens the result selected after it, also the one already selected; moving the
  // selection with the keys opens nothing, Enter opens the selected one.
  connect(SearchTree, &QAbstractItemView::clicked, this, [this] { SearchTreeClick(); });
  SearchTree->installEventFilter(
      new KeyDownFilter(SearchTree, [this](int& key) { SearchTreeKeyDown(key); }));
  // The page a result opens shows the searched text marked once it has loaded.
  connect(webbrowser1->page(), &QWebEnginePage::loadStarted, this, [this] {
    if (!highlight_text_.isEmpty()) ++highlight_loads_;
  });
  connect(webbrowser1, &TEmbeddedWB::DocumentComplete, this, [this] { HighlightSearchedText(); });
  Edit1->installEventFilter(new KeyPressFilter(Edit1, [this](char& key) { Edit1KeyPress(key); }));
  for (QComboBox* choice : {SearchOrderBox, SearchMatchBox})
    connect(choice, &QComboBox::activated, this, [this] { SearchChoiceChange(); });
}

void TBB1::SpeedButton6Click() {
  SearchPanel->show();
  TocPanel->hide();
  ShowSplitter(true);
  Panel2->show();
  // Ready for typing: the reader opened the pane to search.
  Edit1->setFocus(Qt::OtherFocusReason);
  Edit1->selectAll();
}

bool TBB1::Searching() const {
  return search_run_ != nullptr;
}

SearchChoices TBB1::CurrentSearchChoices() const {
  return SearchChoices{static_cast<SearchOrder>(SearchOrderBox->currentData().toInt()),
                       static_cast<SearchMatch>(SearchMatchBox->currentData().toInt())};
}

void TBB1::SetSearchChoices(const SearchChoices& choices) {
  SearchOrderBox->setCurrentIndex(SearchOrderBox->findData(static_cast<int>(choices.order)));
  SearchMatchBox->setCurrentIndex(SearchMatchBox->findData(static_cast<int>(choices.match)));
}

// Searches the field's text again with the new choice, when there are results (or a search) it
// changes; a search under way is dropped for the new one. Without a text to search, nothing
// changes.
void TBB1::SearchChoiceChange() {
  if (SearchTextOf(TextBytes(Edit1->text())).empty()) return;
  if (search_run_ == nullptr && results_text_.isEmpty()) return;
  if (search_run_ != nullptr) {
    search_run_->Stop();
    search_run_->deleteLater();
    search_run_ = nullptr;
  }
  Button1Click();
}

void TBB1::Button1Click() {
  if (search_run_ != nullptr) return;
  std::string text = SearchTextOf(TextBytes(Edit1->text()));
  if (text.empty()) return;
  SearchResultNames = std::vector<Bytes>();
  // The marks of the last search go with its results.
  results_text_ = QString::fromStdString(text);
  highlight_text_.clear();
  webbrowser1->HighlightText(QString());
  // The button, disabled with the focus, would hand it to the choices below it: the results
  // take it, where the reader goes next.
  if (Button1->hasFocus()) SearchTree->setFocus(Qt::OtherFocusReason);
  Button1->setEnabled(false);
  SearchTree->clear();
  search_run_ = new SearchRun(*this, std::move(text), CurrentSearchChoices());
  Label3->setText(QStringLiteral("Searching..."));
}

// After the scan, and after a failure that ended it early.
void TBB1::EndSearch() {
  if (search_run_ == nullptr) return;
  search_run_->Stop();
  search_run_->deleteLater();
  search_run_ = nullptr;
  Button1->setEnabled(true);
  Label3->setText(QStringLiteral("%1 Pages found").arg(SearchTree->topLevelItemCount()));
  emit SearchFinished();
}

void TBB1::Edit1KeyPress(char& key) {
  if (key != '\r') return;
  Button1Click();
  key = 0;
}

void TBB1::SearchTreeClick() {
  const QList<QTreeWidgetItem*> selected = SearchTree->selectedItems();
  if (selected.isEmpty()) return;
  const int index = SearchTree->indexOfTopLevelItem(selected.front());
  if (index < 0 || static_cast<size_t>(index) >= SearchResultNames.size()) return;
  // Counted from here: only the load that this opens gets the marks.
  highlight_text_ = results_text_;
  highlight_loads_ = 0;
  OpenPageURL(BaseURL + Bytes(TrimBlankAndControl(SearchResultNames[static_cast<size_t>(index)])));
  // Refused before it started (a command link's rules): nothing to mark.
  if (!webbrowser1->Busy()) highlight_text_.clear();
}

void TBB1::SearchTreeKeyDown(int& key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  SearchTreeClick();
  key = 0;
}

// Marks the text only when the finished document is the one the result opened: a load that
// another began in the meantime takes the marks' turn away.
void TBB1::HighlightSearchedText() {
  if (highlight_text_.isEmpty()) return;
  const QString text = std::exchange(highlight_text_, QString());
  if (highlight_loads_ == 1) webbrowser1->HighlightText(text);
  highlight_loads_ = 0;
}

void TBB1::Button2Click() {
  webbrowser1->ShowFindBar();
}

}  // namespace ebook
