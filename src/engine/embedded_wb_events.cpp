// The browser control's events for command links, the context menu and the keys, and its find
// bar and print preview.
#include <algorithm>
#include <cstdio>

#include <QLayout>
#include <QMenu>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include "engine/browser_page.h"
#include "engine/command_link_script.h"
#include "engine/embedded_wb.h"
#include "engine/find_bar.h"
#include "engine/key_filter.h"
#include "engine/page_address.h"
#include "engine/print_preview.h"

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
  // The viewer has one window: what a page asks to open in a new one opens as its link would.
  connect(page_, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            NewWindowRequested(request.requestedUrl(), request.isUserInitiated());
          });
  // A child of this control, not of the page: the page keeps its channel until it is deleted.
  command_links_ = new CommandLinkScript(page_, this);
  connect(command_links_, &CommandLinkScript::Activated, this, &TEmbeddedWB::CommandLinkClicked);

  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &TEmbeddedWB::ContextMenuRequested);

  new PageKeyFilter(view_, [this](Qt::KeyboardModifiers keys) {
    return OnTranslateAccelerator && OnTranslateAccelerator(keys) == S_OK;
  });
}

bool TEmbeddedWB::HostMayNavigate(const QString& url, NavigationOrigin::Kind origin) {
  if (!OnBeforeNavigate2) return true;
  NavigationOrigin host;
  host.kind = origin;
  bool cancel = false;
  OnBeforeNavigate2(url, host, cancel);
  return !cancel;
}

// The engine offers new documents only. The host's own loads, which it calls typed, were asked
// about before they reached it; every other request here is the engine's own step (a redirect, a
// history step, a reload) or a load that no page script reported: none of them is a page's own.
bool TEmbeddedWB::NavigationRequested(const QUrl& url, int type, bool main_frame) {
  if (!main_frame) NoteFrameLoad(HandlerAddress(url.toString()));
  if (!OnBeforeNavigate2 || type == QWebEnginePage::NavigationTypeTyped) return true;
  NavigationOrigin origin;
  origin.kind = NavigationOrigin::Kind::kEngine;
  // Links in frames and frames' own loads stay in their frames.
  origin.replaces_page = main_frame && (type == QWebEnginePage::NavigationTypeLinkClicked ||
                                        type == QWebEnginePage::NavigationTypeFormSubmitted);
  bool cancel = false;
  OnBeforeNavigate2(HandlerAddress(url.toString()), origin, cancel);
  return !cancel;
}

// A link with a target of its own ("_blank") or window.open: the address is decided on as a link
// of the page on screen that replaces it, so a web address goes to the desktop and a command link
// never runs from it (no script reported whose document made it); a book page replaces the page
// on screen. A popup that no click or key of the reader opened is refused, as browsers refuse it.
void TEmbeddedWB::NewWindowRequested(const QUrl& url, bool user_initiated) {
  if (!user_initiated) {
    std::fprintf(stderr, "ebook: a page's window that the reader did not ask for was refused: %s\n",
                 url.toDisplayString().toLocal8Bit().constData());
    return;
  }
  // An empty window to write into has no place here. A script address would run in the page on
  // screen, not in a window of its own: from a frame of another site that would be its script in
  // the book's page.
  if (url.isEmpty() || url.scheme() == QLatin1String("about")) return;
  if (url.scheme() == QLatin1String("javascript")) {
    std::fprintf(stderr, "ebook: a script address for a new window was refused\n");
    return;
  }
  if (OnBeforeNavigate2) {
    NavigationOrigin origin;
    origin.kind = NavigationOrigin::Kind::kEngine;
    origin.replaces_page = true;
    bool cancel = false;
    OnBeforeNavigate2(HandlerAddress(url.toString()), origin, cancel);
    if (cancel) return;
  }
  busy_ = true;
  has_document_ = true;
  // Decided above: the engine's own call for it passes untold.
  page_->load(url);
}

// A page that makes frames without end is kept to a short list; past it, one address that is no
// book page stands for the rest.
void TEmbeddedWB::NoteFrameLoad(const QString& address) {
  constexpr qsizetype kMostFrames = 64;
  if (frame_loads_.contains(address)) return;
  if (frame_loads_.size() < kMostFrames) {
    frame_loads_.append(address);
  } else {
    frame_loads_.back() = QStringLiteral("about:more-frames");
  }
}

// The script has cancelled the navigation already; the handler is told all the same. The frames
// are those the script found at the moment of the navigation and every frame whose load the engine
// has offered since the page's own load began: a frame that acts before any report of it, or that
// has gone again, still counts.
void TEmbeddedWB::CommandLinkClicked(const QString& url, const QString& document,
                                     const QStringList& frames) {
  if (!OnBeforeNavigate2) return;
  NavigationOrigin origin;
  origin.kind = NavigationOrigin::Kind::kDocument;
  origin.document = HandlerAddress(document);
  origin.page = LocationURL();
  // A frame's document is only what the engine was seen loading into a frame: a document that a
  // script wrote into a frame takes the address of its writer. A file link of the page folder
  // finds its file without regard to case, through a redirect the engine does not offer again.
  const auto seen_loading = [this](const QString& address) {
    const QUrl document = QUrl(address).adjusted(QUrl::RemoveFragment);
    return std::any_of(frame_loads_.begin(), frame_loads_.end(), [&](const QString& load) {
      const QUrl loaded = QUrl(load).adjusted(QUrl::RemoveFragment);
      if (document.isLocalFile() && loaded.isLocalFile())
        return document.toLocalFile().compare(loaded.toLocalFile(), Qt::CaseInsensitive) == 0 &&
               document.query() == loaded.query();
      return loaded == document;
    });
  };
  for (const QString& frame : frames) {
    const QString address = HandlerAddress(frame);
    origin.frames.append(seen_loading(address) ? address : QStringLiteral("about:unknown"));
  }
  for (const QString& frame : frame_loads_) {
    if (!origin.frames.contains(frame)) origin.frames.append(frame);
  }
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

void TEmbeddedWB::ShowFindBar() {
  if (!has_document_) return;
  if (find_bar_ == nullptr) {
    find_bar_ = new FindBar(page_, this);
    layout()->addWidget(find_bar_);
    // Closed, the page has the keys again.
    connect(find_bar_, &FindBar::Closed, this, [this] { UIActivate(); });
  }
  find_bar_->Open();
}

void TEmbeddedWB::HighlightText(const QString& text) {
  if (has_document_) page_->findText(text);
}

void TEmbeddedWB::ShowPrintPreview() {
  if (!has_document_) return;
  if (print_preview_ == nullptr) print_preview_ = new PrintPreview(view_);
  print_preview_->Show();
}

}  // namespace ebook
