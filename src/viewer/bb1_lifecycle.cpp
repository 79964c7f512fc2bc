// TBB1 on screen: showing, opening pages, closing with the bookmark, and destruction.
#include <cstdio>

#include <utility>

#include <QCloseEvent>
#include <QTimer>

#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "platform/user_store.h"
#include "settings/devo_settings.h"
#include "units/temp_page_folder.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/bookmark_page.h"
#include "viewer/rules/command_link.h"

namespace ebook {

void TBB1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RestorePane();
  if (std::exchange(scroll_waits_for_show_, false)) {
    // Once the view has been laid out in the shown window.
    QTimer::singleShot(0, this, [this] { RestoreScroll(); });
  }
  FormShow();
}

void TBB1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  emit Closed();
}

void TBB1::FormShow() {
  UIActivateDocument();
}

void TBB1::FormClose() {
  if (DataFlag(kDataAutoAdvance) == '1') Timer1->setEnabled(false);
  if (DevoSettings().bookmark) {
    bookmarkLAST();
    StoreReadingState();
  }
  if (!DevoSettings().close.empty())
    ShowMessageBox(ApplicationTitle(), BookText(DevoSettings().close));
}

// The window must close even when the store cannot be written; the reader is told on stderr. A
// command link is never stored: the page before it is. Only the book's own pages are stored, so
// that the book always reopens on one of them: an address outside the book, or the viewer's page
// in place of a missing or unreadable one, leaves the last own page of the run (and without one,
// the bookmark as it was).
//
// The page is stored as the book names it, not as this run's address: an extracted page's file lies
// in a folder that goes when the viewer closes.
void TBB1::bookmarkLAST() {
  const std::string key = BookmarkKey();
  const Bytes address =
      ShowsBookPage() ? Bytes(WithoutCommand(TextBytes(webbrowser1->LocationURL()))) : LastBookPage;
  const std::optional<std::string> page = StoredBookmarkOf(address);
  if (!page) return;
  if (!WriteUserString(key, kBookmarkValueName, BookText(*page)))
    std::fprintf(stderr, "ebook: the bookmark could not be written to %s\n",
                 UserStorePath(key).toLocal8Bit().constData());
}

void TBB1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // The controls outlive this object's own part while the widget tree is freed.
  disconnect(TOCtree, nullptr, this, nullptr);
  Timer1->setEnabled(false);
  if (webbrowser1) {
    webbrowser1->Stop();
    delete webbrowser1;
    webbrowser1 = nullptr;
  }
  switch (delivery_) {
    case Delivery::kProtocol:
      session_->UnregisterNameSpace(factory_, "http");
      break;
    case Delivery::kExtraction:
      // The pages still being written stop before their folder goes.
      session_->SetPageWait({});
      extraction_.reset();
      if (!BaseURL.empty() && !RemoveTempPageFolder(BaseURL))
        std::fprintf(stderr, "ebook: the page folder %s could not be removed\n", BaseURL.c_str());
      break;
    case Delivery::kNone:
      break;
  }
}

void TBB1::OpenPageURL(const Bytes& url, bool outside) {
  if (!webbrowser1) return;
  const NavigationOrigin::Kind origin =
      outside ? NavigationOrigin::Kind::kHostOutside : NavigationOrigin::Kind::kHost;
  if (DataFlag(kDataExtractPages) == '1') {
    webbrowser1->Navigate2(ToQByteArray(url), origin);
  } else {
    webbrowser1->Navigate(BookText(url), origin);
  }
}

bool TBB1::ShowsBookPage() const {
  return webbrowser1 && IsBookPageAddress(webbrowser1->LocationURL()) &&
         !webbrowser1->ShowsOwnPage() && !webbrowser1->ShowsErrorPage();
}

void TBB1::UIActivateDocument() {
  if (webbrowser1) webbrowser1->UIActivate();
}

}  // namespace ebook
