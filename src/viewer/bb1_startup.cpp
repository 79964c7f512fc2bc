// TBB1's creation: the book's settings applied to the window, the page delivery and the first page.
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "controls/toc_stream.h"
#include "engine/page_address.h"
#include "os/os_files.h"
#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "platform/user_store.h"
#include "settings/devo_settings.h"
#include "units/exe_image.h"
#include "units/memory_stream.h"
#include "units/record_walk.h"
#include "units/stale_page_folders.h"
#include "units/temp_page_folder.h"
#include "viewer/bb1.h"
#include "viewer/page_folder_guard.h"
#include "viewer/qt_text.h"
#include "viewer/rules/advance_interval.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/first_page.h"
#include "viewer/rules/toc_rules.h"
#include "viewer/rules/window_frame.h"
#include "viewer/screen_area.h"
#include "viewer/window_outer_size.h"

namespace ebook {
namespace {

// The first page of an extracted book has this long to load before start-up goes on without it.
constexpr int kFirstPageWaitMs = 30000;

QString SettingText(const Bytes& bytes) {
  return BookText(bytes);
}

}  // namespace

void TBB1::FormCreate() {
  CanGoBack = false;
  CanGoForward = false;
  FirstDocumentComplete = false;
  LoadDevoSettings();
  const DevoSettingsValues& settings = DevoSettings();
  if (DataFlag(kDataAutoAdvance) == '1') Timer1->setInterval(AdvanceIntervalMs(settings.interval));

  ApplyFrame();

  // Captions: BL1 to BL9 name SpeedButton1 to 9, BL10 the Content button SpeedButton12.
  for (int key = 1; key <= 10; ++key)
    SpeedButton[key == 10 ? kContentButton : key]->setText(SettingText(settings.BL[key - 1]));
  Label4->setText(SettingText(settings.search[0]));
  Button2->setText(SettingText(settings.search[1]));
  Label1->setText(SettingText(settings.search[2]));
  // The search of all pages goes by the Search button's caption, or by its name when the book
  // gives it none.
  if (SpeedButton[kSearchButton]->text().trimmed().isEmpty()) {
    const std::string_view name = ToolbarButtonName(kSearchButton);
    Button1->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  } else {
    Button1->setText(SpeedButton[kSearchButton]->text());
  }
  Label2->setText(SettingText(settings.search[3]));
  SpeedButton[kSearchCloseButton]->setToolTip(SettingText(settings.search[4]));
  // The book's choices for the search; the reader's own from the reading state win.
  SetSearchChoices({settings.order, settings.match});

  doregistry();

  if (!settings.title.empty()) {
    setWindowTitle(SettingText(settings.title));
    SetApplicationTitle(SettingText(settings.title));
  }
  if (settings.DATA.empty()) return;

  if (DataFlag(kDataToolbarAtBottom) == '1') MoveToolbarToBottom();
  set_toolbar(settings.buttonwidth, settings.buttonheight);
  if (!settings.start.empty()) ShowMessageBox(ApplicationTitle(), SettingText(settings.start));
  if (settings.UseTOC) extract_olista();
  if (settings.UseTOCauto) {
    TocPanel->show();
    SearchPanel->hide();
    ShowSplitter(true);
    Panel2->show();
  }
  // The system's internet settings have no offline mode to end on this platform: nothing to do.

  if (DataFlag(kDataExtractPages) == '1') {
    delivery_ = Delivery::kExtraction;
    // Armed before the folder exists: a signal in between waits in the guard's pipe.
    auto* folder_guard = new PageFolderGuard(this);
    // Folders of earlier runs that were killed or crashed go before this run adds its own.
    for (const std::string& left : RemoveStalePageFolders(SystemTempPath()).not_removed)
      std::fprintf(stderr, "ebook: the page folder %s of an earlier run could not be removed\n",
                   left.c_str());
    std::string folder;
    // The pages are written behind the first one: until it has loaded, only what the engine asks
    // for is written; later a page asked for before its turn is written next, and the request
    // waits for it alone.
    const auto ended = [this] {
      QMetaObject::invokeMethod(
          this, [this] { ExtractionEnded(); }, Qt::QueuedConnection);
    };
    extraction_ = StartExtractingAllRecords(folder, page_folder_, 0, ended, true);
    folder_guard->Guard(folder, [this] { extraction_.reset(); });
    BaseURL = folder;
    session_->SetPageFolder(folder);
    session_->SetPageWait([this](std::string_view relative_path) {
      if (!extraction_ || extraction_->finished()) return;
      extraction_->wait_for(relative_path);
      // A page left out shows the viewer's own page with its reason at once.
      if (extraction_->skipped_count() != skipped_pages_known_) {
        const std::vector<SkippedRecord> skipped = extraction_->skipped_so_far();
        skipped_pages_known_ = skipped.size();
        session_->SetSkippedPages(skipped);
      }
    });
    if (const std::optional<Bytes> home = HomePageURL()) {
      session_->SetFirstPage(LocalPageUrl(ToQByteArray(*home)).toString().toStdString());
      if (home->starts_with(folder))
        extraction_->want(std::string_view(*home).substr(folder.size()));
    }
    OpenFirstPage();
    WaitWhileBusy();
    extraction_->write_all();
    first_page_waited_ = true;
    if (extraction_->finished()) ExtractionEnded();
  } else {
    delivery_ = Delivery::kProtocol;
    session_->RegisterNameSpace(factory_, "http");
    BaseURL = "http://ebook/";
    session_->SetFirstPage(HomePageURL().value_or(Bytes()));
    OpenFirstPage();
  }
  if (DataFlag(kDataAutoAdvance) == '1') Timer1->setEnabled(true);
}

// Size, border, placement and caption buttons.
void TBB1::ApplyFrame() {
  const DevoSettingsValues& settings = DevoSettings();
  const WindowFrame frame = FrameFromData(settings.DATA);
  // The engine draws the page on a surface the size of its view and crashes where it cannot make
  // one (16777215 pixels wide): the window never grows past all screens together, and starts
  // within the available area of its own.
  const PixelSize all_screens = AllScreensSize();
  if (all_screens.width > 0 && all_screens.height > 0)
    setMaximumSize(all_screens.width, all_screens.height);
  const DevoSettingsValues defaults;
  const PixelSize outer_size = FitWindowSize(
      {settings.width, settings.height}, {defaults.width, defaults.height}, AvailableArea(*this));
  resize(outer_size.width, outer_size.height);

  Qt::WindowFlags flags = Qt::Window;
  switch (frame.border) {
    case BorderKind::kNone:
      flags |= Qt::FramelessWindowHint;
      break;
    case BorderKind::kToolWindow:
    case BorderKind::kSizeableToolWindow:
      flags = Qt::Tool;
      break;
    case BorderKind::kSingle:
    case BorderKind::kSizeable: {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      // Without the system menu a caption has no buttons at all.
      if (frame.system_menu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (frame.minimize_box) flags |= Qt::WindowMinimizeButtonHint;
        if (frame.maximize_box) flags |= Qt::WindowMaximizeButtonHint;
      }
      break;
    }
  }
  setWindowFlags(flags);
  OuterSize outer;
  outer.outer = size();
  outer.centred = frame.placement == Placement::kCentred;
  outer.fixed = frame.border == BorderKind::kSingle || frame.border == BorderKind::kToolWindow;
  outer.maximised = frame.placement == Placement::kMaximised;

  switch (frame.placement) {
    case Placement::kCentred:  // by WindowOuterSize
    case Placement::kSystemDefault:
      break;
    case Placement::kMinimised:
      initial_state_ = Qt::WindowMinimized;
      break;
    case Placement::kMaximised:
      initial_state_ = Qt::WindowMaximized;
      break;
  }
  RestoreWindowState(frame, outer);
  new WindowOuterSize(*this, outer);
}

void TBB1::doregistry() {
  const DevoSettingsValues& settings = DevoSettings();
  if (!settings.bookmark) return;
  const std::optional<QString> stored = StoredValue(kBookmarkValueName);
  BookmarkURL = stored ? TextBytes(*stored) : Bytes();
  ReadReadingState();
}

std::string TBB1::BookmarkKey() const {
  return BookmarkKeyPath(DevoSettings().title, DevoSettings().enumber);
}

void TBB1::extract_olista() {
  Bytes toc;
  GetRecord("XTOC.KUVE", toc);
  MemoryStream stream;
  stream.take(std::move(toc));
  // A damaged or oversized record still shows the entries read up to there; the reader is told.
  const std::string problem = TocLoadProblem(TOCtree->LoadTree(&stream));
  if (!problem.empty()) std::fprintf(stderr, "ebook: %s\n", problem.c_str());
}

ChosenPage TBB1::FirstPage() const {
  const DevoSettingsValues& settings = DevoSettings();
  FirstPageChoice choice;
  choice.base_url = BaseURL;
  choice.home = settings.home;
  choice.bookmark_on = settings.bookmark;
  choice.bookmark_url = BookmarkURL;
  if (!arguments_.empty()) choice.first_argument = arguments_.front();
  return ChooseFirstPage(choice);
}

bool TBB1::SelectFirstNode() {
  if (TOCtree->topLevelItemCount() == 0) return false;
  QTreeWidgetItem* first = TOCtree->topLevelItem(0);
  TOCtree->setCurrentItem(first);
  const TocNode* node = TOCtree->NodeOf(first);
  return node && TocPageURL(BaseURL, node->data);
}

// With DataFlag(kDataReadingOrder) the first node of the contents opens the first page. A book
// whose contents give no page there (none loaded, a damaged stream, a heading first) opens the page
// chosen without them, so that the reader never faces an empty window.
void TBB1::OpenFirstPage() {
  const bool by_contents = DataFlag(kDataReadingOrder) == '1';
  if (by_contents && SelectFirstNode()) return;
  ChosenPage page = FirstPage();
  if (by_contents && page.url == BaseURL) {
    // A book without a single page leaves the window empty, as before.
    const std::optional<Bytes> home = HomePageURL();
    if (!home) return;
    page.url = *home;
  }
  OpenPageURL(page.url, page.outside);
}

// BaseURL and `home`; when no home page is named, the first page the book holds, and none when it
// holds no page.
std::optional<Bytes> TBB1::HomePageURL() const {
  const std::string& home = DevoSettings().home;
  if (!home.empty()) return BaseURL + home;
  const std::optional<Bytes> first = FirstPageRecordName(ExeImage());
  if (!first) return std::nullopt;
  return BaseURL + *first;
}

void TBB1::ExtractionEnded() {
  if (!first_page_waited_ || extraction_reported_ || !extraction_) return;
  extraction_reported_ = true;
  std::vector<SkippedRecord> skipped;
  try {
    skipped = extraction_->finish();
  } catch (const std::exception& error) {
    // What stops the whole extraction ends the book, as it did before any page was shown.
    const std::string text = ReaderErrorText(error);
    std::fprintf(stderr, "ebook: %s\n", text.c_str());
    ShowErrorBox(ErrorBoxCaption(), BookText(text));
    ended_by_failure_ = true;
    emit ExtractionFinished();
    close();
    return;
  }
  session_->SetPageWait({});
  // Its list of records and their paths is no longer needed.
  extraction_.reset();
  session_->SetSkippedPages(skipped);
  if (!skipped.empty())
    ShowMessageBox(ApplicationTitle(), BookText(SkippedRecordsMessage(skipped)));
  emit ExtractionFinished();
}

// Pending events are handled until the page has loaded; a timer wakes the wait so that its bound
// holds even when nothing else happens.
void TBB1::WaitWhileBusy() {
  QTimer wake;
  wake.start(10);
  QElapsedTimer clock;
  clock.start();
  while (webbrowser1->Busy() && clock.elapsed() < kFirstPageWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace ebook
