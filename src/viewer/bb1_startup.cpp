// TBB1's creation: the book's settings applied to the window, the page delivery and the first page.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "controls/toc_stream.h"
#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "platform/user_store.h"
#include "settings/devo_settings.h"
#include "units/exe_image.h"
#include "units/memory_stream.h"
#include "units/temp_page_folder.h"
#include "viewer/bb1.h"
#include "viewer/bookmark_key.h"
#include "viewer/first_page.h"
#include "viewer/qt_text.h"
#include "viewer/window_frame.h"

namespace ebook {
namespace {

// The first page of an extracted book has this long to load before start-up goes on without it.
constexpr int kFirstPageWaitMs = 30000;

QString SettingText(const Bytes& bytes) {
  return BookText(bytes);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace

void TBB1::FormCreate() {
  CanGoBack = false;
  CanGoForward = false;
  FirstDocumentComplete = false;
  LoadDevoSettings();
  const DevoSettingsValues& settings = DevoSettings();
  if (DataFlag(27) == '1') Timer1->setInterval(static_cast<uint32_t>(settings.interval) * 1000u);

  ApplyFrame();

  // Captions: BL1 to BL9 name SpeedButton1 to 9, BL10 the Content button SpeedButton12.
  for (int key = 1; key <= 10; ++key)
    SpeedButton[key == 10 ? 12 : key]->setText(SettingText(settings.BL[key - 1]));
  Label4->setText(SettingText(settings.search[0]));
  Button2->setText(SettingText(settings.search[1]));
  Label1->setText(SettingText(settings.search[2]));
  Button1->setText(SpeedButton[6]->text());
  Label2->setText(SettingText(settings.search[3]));
  SpeedButton[10]->setToolTip(SettingText(settings.search[4]));

  doregistry();

  if (!settings.title.empty()) {
    setWindowTitle(SettingText(settings.title));
    SetApplicationTitle(SettingText(settings.title));
  }
  if (settings.DATA.empty()) return;

  if (DataFlag(34) == '1') MoveToolbarToBottom();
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

  if (DataFlag(18) == '1') {
    delivery_ = Delivery::kExtraction;
    std::string folder;
    ExtractAllRecords(folder);
    BaseURL = folder;
    session_->SetPageFolder(folder);
    const Bytes page = FirstPage();
    if (DataFlag(20) == '1') {
      SelectFirstNode();
    } else {
      OpenPageURL(page);
    }
    WaitWhileBusy();
  } else {
    delivery_ = Delivery::kProtocol;
    session_->RegisterNameSpace(factory_, "http");
    BaseURL = "http://ebook/";
    const Bytes page = FirstPage();
    if (DataFlag(20) == '1') {
      SelectFirstNode();
    } else {
      OpenPageURL(page);
    }
  }
  if (DataFlag(27) == '1') Timer1->setEnabled(true);
}

// Size, border, placement and caption buttons.
void TBB1::ApplyFrame() {
  const DevoSettingsValues& settings = DevoSettings();
  const WindowFrame frame = FrameFromData(settings.DATA);
  resize(settings.width, settings.height);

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
  if (frame.border == BorderKind::kSingle || frame.border == BorderKind::kToolWindow)
    setFixedSize(size());

  switch (frame.placement) {
    case Placement::kCentred:
      CentreOnScreen(*this);
      break;
    case Placement::kMinimised:
      initial_state_ = Qt::WindowMinimized;
      break;
    case Placement::kMaximised:
      initial_state_ = Qt::WindowMaximized;
      break;
    case Placement::kSystemDefault:
      break;
  }
}

void TBB1::doregistry() {
  const DevoSettingsValues& settings = DevoSettings();
  if (!settings.bookmark) return;
  const std::optional<QString> stored = ReadUserString(BookmarkKey(), kBookmarkValueName);
  BookmarkURL = stored ? TextBytes(*stored) : Bytes();
}

std::string TBB1::BookmarkKey() const {
  return BookmarkKeyPath(DevoSettings().title, DevoSettings().enumber);
}

void TBB1::extract_olista() {
  Bytes toc;
  GetRecord("XTOC.KUVE", toc);
  MemoryStream stream;
  StringToStream(toc, stream);
  TOCtree->LoadTree(&stream);
}

Bytes TBB1::FirstPage() const {
  const DevoSettingsValues& settings = DevoSettings();
  FirstPageChoice choice;
  choice.base_url = BaseURL;
  choice.home = settings.home;
  choice.bookmark_on = settings.bookmark;
  choice.bookmark_url = BookmarkURL;
  if (!arguments_.empty()) choice.first_argument = arguments_.front();
  return ChooseFirstPage(choice);
}

void TBB1::SelectFirstNode() {
  if (TOCtree->topLevelItemCount() > 0) TOCtree->setCurrentItem(TOCtree->topLevelItem(0));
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
