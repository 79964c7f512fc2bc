// The browser control's events for command links, the context menu and the keys, and its find
// dialog and print preview.
#include <QChildEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineView>

#include "platform/browser_page.h"
#include "platform/command_link_script.h"
#include "platform/embedded_wb.h"
#include "platform/find_dialog.h"
#include "platform/page_address.h"
#include "platform/print_preview.h"

namespace ebook {
namespace {

// An address as the engine wrote it, in the form the control reports: the internal scheme of book
// pages back to http, and the engine's escapes of non-ASCII bytes undone. Nothing else changes, so
// that "#", "%20" and "%5C" stay exactly as the page wrote them.
QString HandlerAddress(const QString& engine_address) {
  const QString internal = QString::fromLatin1(kPageScheme) + QLatin1Char(':');
  if (!engine_address.startsWith(internal, Qt::CaseInsensitive)) return engine_address;
  const QByteArray http = "http:" + engine_address.mid(internal.size()).toUtf8();
  const std::string undone = UndoNonAsciiEscapes(std::string_view(http.constData(), http.size()));
  return QString::fromUtf8(undone.data(), static_cast<qsizetype>(undone.size()));
}

}  // namespace

void TEmbeddedWB::InstallBrowserEvents() {
  auto* page = static_cast<BrowserPage*>(page_);
  page->OnNavigationRequest = [this](const QUrl& url, QWebEnginePage::NavigationType type,
                                     bool main_frame) {
    return NavigationRequested(url, type, main_frame);
  };
  // A child of this control, not of the page: the page keeps its channel until it is deleted.
  command_links_ = new CommandLinkScript(page_, this);
  connect(command_links_, &CommandLinkScript::Activated, this, &TEmbeddedWB::CommandLinkClicked);

  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &TEmbeddedWB::ContextMenuRequested);

  // The view's focus proxy, which gets the keys, comes with the first load and may be replaced.
  view_->installEventFilter(this);
  if (view_->focusProxy()) view_->focusProxy()->installEventFilter(this);
}

// The engine offers new documents only; the host's own loads are the ones it calls typed.
bool TEmbeddedWB::NavigationRequested(const QUrl& url, int type, bool main_frame) {
  if (!OnBeforeNavigate2) return true;
  NavigationOrigin origin;
  if (type == QWebEnginePage::NavigationTypeTyped) {
    origin.kind = NavigationOrigin::Kind::kHost;
  } else if (main_frame) {
    // The engine does not say which frame made it: the page or any of its frames.
    origin.kind = NavigationOrigin::Kind::kDocument;
    origin.document = LocationURL();
    for (const QString& frame : command_links_->FrameDocuments())
      origin.frames.append(HandlerAddress(frame));
  }
  QString address = HandlerAddress(url.toString());
  // The control's own loads reach the engine with every "#" after the first escaped.
  if (origin.kind == NavigationOrigin::Kind::kHost) {
    const qsizetype fragment = address.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
      address = address.left(fragment) +
                address.mid(fragment).replace(QLatin1String("%23"), QLatin1String("#"));
  }
  bool cancel = false;
  OnBeforeNavigate2(address, origin, cancel);
  return !cancel;
}

// The script has cancelled the click already; the handler is told all the same.
void TEmbeddedWB::CommandLinkClicked(const QString& url, const QString& document) {
  if (!OnBeforeNavigate2) return;
  NavigationOrigin origin;
  origin.kind = NavigationOrigin::Kind::kDocument;
  origin.document = HandlerAddress(document);
  bool cancel = false;
  OnBeforeNavigate2(HandlerAddress(url), origin, cancel);
}

void TEmbeddedWB::ContextMenuRequested(const QPoint& position) {
  if (OnShowContextMenu && OnShowContextMenu() == S_OK) return;
  QMenu* menu = view_->createStandardContextMenu();
  if (menu == nullptr) return;
  menu->setObjectName(QStringLiteral("BrowserContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(view_->mapToGlobal(position));
}

bool TEmbeddedWB::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      OnTranslateAccelerator) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keys held once this keystroke is made: the platform reports a modifier key's own press
    // without it and its release with it.
    Qt::KeyboardModifiers keys = key->modifiers();
    if (key->key() == Qt::Key_Control)
      keys.setFlag(Qt::ControlModifier, event->type() == QEvent::KeyPress);
    if (OnTranslateAccelerator(keys) == S_OK) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TEmbeddedWB::ShowFindDialog() {
  if (!has_document_) return;
  if (find_dialog_ == nullptr) find_dialog_ = new FindDialog(page_, this);
  find_dialog_->Open();
}

void TEmbeddedWB::ShowPrintPreview() {
  if (!has_document_) return;
  if (print_preview_ == nullptr) print_preview_ = new PrintPreview(view_);
  print_preview_->Show();
}

}  // namespace ebook
