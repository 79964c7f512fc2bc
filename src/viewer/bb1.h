#pragma once
// The main window TBB1: the toolbar strip, the side pane with the table of contents and the search,
// and the browser control that shows the book's pages.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "engine/embedded_wb.h"
#include "engine/internet_session.h"
#include "os/file_descriptor.h"
#include "platform/vcl_timer.h"
#include "settings/search_choices.h"
#include "units/byte_text.h"
#include "units/page_extraction.h"
#include "viewer/rules/command_origin.h"
#include "viewer/rules/first_page.h"
#include "viewer/rules/reading_state.h"
#include "viewer/rules/toc_follow.h"
#include "viewer/rules/toolbar_buttons.h"
#include "viewer/rules/toolbar_layout.h"
#include "viewer/tree_view_ex.h"

namespace ebook {

class TeProtocolFactory;
struct OuterSize;
struct WindowFrame;
// Search, command links, About box, printing and exit.
class SearchRun;

class TBB1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from the book in ExeImage (FormCreate runs here). `factory` makes the page
  // protocol's handlers and must outlive the window; `arguments` are the program's command-line
  // arguments after its name.
  TBB1(const TeProtocolFactory& factory, std::vector<std::string> arguments,
       QWidget* parent = nullptr);
  ~TBB1() override;

  // Shows the window with the placement its creation chose (minimised, maximised or normal).
  void ShowAsDesigned();
  // Whether FormCreate ran to its end (the empty-DATA end included).
  bool CreationCompleted() const { return creation_completed_; }

  // Published methods.
  void set_toolbar(int width, int height);
  void extract_olista();
  void doregistry();
  void bookmarkLAST();
  // The one way pages are handed to the browser control. `outside`: the address came from the
  // command line or the bookmark store, so no command of it may run.
  void OpenPageURL(const Bytes& url, bool outside = false);
  void UIActivateDocument();
  // Toolbar, navigation and table of contents: the stepping methods and the handlers.
  void listaNext();
  void listaBack();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton10Click();
  void SpeedButton12Click();
  void Image1Click();
  void TOCtreeGetImageIndex(TTreeNode& node);
  void TOCtreeGetSelectedIndex(TTreeNode& node);
  void TOCtreeRequestDataSize(TTreeNode& node, int32_t& size);

  // Search, command links, About box, printing and exit: the handlers (bb1_search.cpp,
  // bb1_commands.cpp, bb1_print.cpp).
  void SpeedButton6Click();
  void Button1Click();
  void Edit1KeyPress(char& key);
  void Button2Click();
  void SearchTreeClick();
  // Enter or Return on a result opens it, as a click does; `key` (a Qt::Key) becomes 0 then.
  void SearchTreeKeyDown(int& key);
  void SpeedButton7Click();
  void SpeedButton8Click();
  void SpeedButton9Click();
  void webbrowser1BeforeNavigate2(const QString& url, const NavigationOrigin& origin, bool& cancel);
  HRESULT webbrowser1ShowContextMenu();
  HRESULT webbrowser1TranslateAccelerator(Qt::KeyboardModifiers keys);
  // Whether a search of all pages is running.
  bool Searching() const;
  // The search pane's choices of order and of what a page's match is sought in: the book's
  // defaults, the reader's from the reading state, or as the reader has set them.
  SearchChoices CurrentSearchChoices() const;
  void SetSearchChoices(const SearchChoices& choices);

  // Whether the splitter between the side pane and the browser is shown.
  bool SplitterShown() const { return splitter_shown_; }
  // Where the toolbar strip lies.
  bool ToolbarAtBottom() const { return toolbar_at_bottom_; }

  // Controls, by their form names (the names the book's settings speak of), with their roles.
  // SpeedButton[n] is SpeedButton<n>, 1 to 12, named by ToolbarButton; [0] is unused.
  QFrame* Panel1 = nullptr;  // the toolbar strip
  std::array<QToolButton*, kSpeedButtonSlots> SpeedButton{};
  QLabel* Image1 = nullptr;  // the book's logo at the strip's right end
  // Toolbar: at the strip's end when the window is too narrow for the shown buttons; its menu
  // holds the ones that did not fit.
  QToolButton* OverflowButton = nullptr;
  QFrame* Panel2 = nullptr;            // the side pane, holding the contents or the search
  QFrame* SearchPanel = nullptr;       // the side pane's search
  QFrame* TocPanel = nullptr;          // the side pane's table of contents
  QSplitter* Splitter1 = nullptr;      // between the side pane and the browser
  TEmbeddedWB* webbrowser1 = nullptr;  // the browser control that shows the pages
  QPlainTextEdit* Memo1 = nullptr;     // hidden; part of the form, nothing reads it
  std::array<QIcon, 3> ImagesVST2;     // the contents tree's node pictures
  VclTimer* Timer1 = nullptr;          // the automatic advance through the contents
  TTreeViewEx* TOCtree = nullptr;      // the table of contents
  QLabel* TocLabel = nullptr;          // the contents pane's heading
  QLabel* Label1 = nullptr;            // search: the caption over Edit1 ([search] 3)
  QLabel* Label2 = nullptr;            // search: the caption over the results ([search] 4)
  QLabel* Label4 = nullptr;            // search: the caption over Button2 ([search] 1)
  QPushButton* Button1 = nullptr;      // search: searches all pages for Edit1's text
  QPushButton* Button2 = nullptr;      // search: finds on the page on screen ([search] 2)
  QLineEdit* Edit1 = nullptr;          // search: the text to search for
  TTreeViewEx* SearchTree = nullptr;   // search: the results, one per page
  // Search: the heading, the status strip and the record names of the results.
  QLabel* SearchLabel = nullptr;
  QFrame* Panel4 = nullptr;  // search: the status strip under the results
  QLabel* Label3 = nullptr;  // search: the status text ("Searching...", "<n> Pages found")
  std::vector<Bytes> SearchResultNames;
  // Search: the order of the results, and whether a page's source or its text is matched.
  QComboBox* SearchOrderBox = nullptr;
  QComboBox* SearchMatchBox = nullptr;

  // Viewer state.
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool FirstDocumentComplete = false;
  Bytes BaseURL;
  Bytes BookmarkURL;
  // The last of the book's own pages that completed on screen: the bookmark when the page on
  // screen at closing is none of them.
  Bytes LastBookPage;
  InternetSession& session() { return *session_; }
  // Extraction: whether pages are still being written behind the ones on screen.
  bool ExtractionUnderWay() const { return extraction_ && !extraction_reported_; }
  // Whether the book ended on an error after its window was up (the program then exits with 1).
  bool EndedByFailure() const { return ended_by_failure_; }

 signals:
  // After every document the browser control finished.
  void DocumentCompleted();
  // After FormClose, when the window has accepted to close.
  void Closed();
  // Search: after a search of all pages has ended, also by a failure.
  void SearchFinished();
  // Extraction: after the last page was written and the reader was told of those left out.
  void ExtractionFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Delivery { kNone, kExtraction, kProtocol };

  void BuildControls();
  void BuildToolbar();
  void BuildSidePane();
  // Search, command links, About box, printing and exit: the search panel and the bindings.
  void BuildSearchPanel();
  void BindSearch();
  void BindCommands();
  void BindPrint();
  // The viewer's own keys (bb1_keys.cpp).
  void BindKeys();
  void FindAgain(bool backward);
  void Zoom(int direction);
  void EndSearch();
  // A choice of the pane changed by the reader: the listed results follow it.
  void SearchChoiceChange();
  void HighlightSearchedText();
  void RunPageCommand(int command, const Bytes& argument);
  bool IsBookPageAddress(const QString& address) const;
  // Whether the page on screen is one of the book's own, not the viewer's page in place of one.
  bool ShowsBookPage() const;
  CommandOrigin CommandOriginOf(const NavigationOrigin& origin) const;
  // Toolbar, navigation and table of contents: their event bindings.
  void BindToolbar();
  void BindNavigation();
  void BindToc();
  // Toolbar: the shown buttons and the logo fitted to the strip's width, the overflow menu, and
  // Back and Next enabled only when they can do something (bb1_toolbar.cpp).
  void FitToolbarToStrip();
  void ShowOverflowMenu();
  void UpdateStepButtons();
  void ApplyFrame();
  void ShowSplitter(bool shown);
  void MoveToolbarToBottom();
  // Selects the first node of the contents; whether that node opens a page.
  bool SelectFirstNode();
  void OpenFirstPage();
  std::optional<Bytes> HomePageURL() const;
  void WaitWhileBusy();
  // Extraction: its end, on the window's thread; tells the reader of the pages left out.
  void ExtractionEnded();
  ChosenPage FirstPage() const;
  std::string BookmarkKey() const;
  // The reading state kept beside the bookmark (bb1_reading_state.cpp): the window's is read while
  // the frame is applied, the rest with the bookmark; the pane comes back when the window is first
  // shown, the scroll position when the bookmarked page has completed.
  void RestoreWindowState(const WindowFrame& frame, OuterSize& outer);
  void ReadReadingState();
  std::optional<QString> StoredValue(std::string_view name);
  void RestorePane();
  void RestoreScroll();
  void StoreReadingState();

  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void Timer1Timer();
  void TOCtreeChange();
  // The contents follow the page on screen (bb1_toc.cpp).
  void FollowPageInToc();
  void TOCtreeClick(QTreeWidgetItem* item);
  std::optional<PageKey> ShownPageKey() const;
  void webbrowser1DocumentComplete();
  void webbrowser1CommandStateChange(int command, bool enable);

  const TeProtocolFactory& factory_;
  std::vector<std::string> arguments_;
  // Declared before every control: the browser's page must go before this profile.
  std::unique_ptr<InternetSession> session_;
  QVBoxLayout* layout_ = nullptr;
  Delivery delivery_ = Delivery::kNone;
  // Extraction: the page folder, held from its creation on; a file is a book page only when it
  // lies below this folder, whatever its path has come to name since.
  FileDescriptor page_folder_;
  // Writes the pages behind the first one; goes before the folder's descriptor.
  std::unique_ptr<PageExtraction> extraction_;
  size_t skipped_pages_known_ = 0;
  bool first_page_waited_ = false;
  bool extraction_reported_ = false;
  bool ended_by_failure_ = false;
  bool creation_completed_ = false;
  bool splitter_shown_ = false;
  bool toolbar_at_bottom_ = false;
  bool destroyed_ = false;
  Qt::WindowStates initial_state_ = Qt::WindowNoState;
  // Reading state of the last run still to be restored.
  std::optional<PaneState> restored_pane_;
  std::optional<ScrollOffset> restored_scroll_;
  bool scroll_waits_for_show_ = false;
  // The book's values in the user store, read once when first asked for (bb1_reading_state.cpp).
  std::optional<std::map<std::string, QString, std::less<>>> stored_values_;
  // Toolbar: the shown buttons' places, as set_toolbar laid them out.
  std::vector<ToolbarPlace> toolbar_places_;
  // Search: the search of all pages under way (a child of the window); nullptr when none.
  SearchRun* search_run_ = nullptr;
  // The text of the search whose results are listed, and the one to mark on the page that a
  // result is opening, with the loads started since that result was opened.
  QString results_text_;
  QString highlight_text_;
  int highlight_loads_ = 0;
  // Contents: the nodes by page, made when first needed; set while the tree marks the page on
  // screen, which must open nothing.
  std::unique_ptr<TocPageIndex> toc_pages_;
  bool following_page_ = false;
  friend class SearchRun;
};

}  // namespace ebook
