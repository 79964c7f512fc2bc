#pragma once
// The browser control: one class over the engine's view with the operations and events the
// main window uses. Addresses are reported in their http://ebook/ form.

#include <QByteArray>
#include <QString>
#include <QWidget>

// Command links, context menu, keys, find bar and print preview.
#include <functional>

#include <QStringList>

#include "protocol/com_types.h"

class QWebEnginePage;
class QWebEngineView;

namespace ebook {

class InternetSession;
class PageMessageGate;
// Command links, context menu, keys, find bar and print preview.
class CommandLinkScript;
class FindBar;
class PrintPreview;

// Where a navigation's address comes from, for the command-link policy.
struct NavigationOrigin {
  enum class Kind {
    kHost,         // the control's own Navigate and Navigate2, with an address of the book's
    kHostOutside,  // the same, with an address from outside the book (command line, bookmark)
    kDocument,     // a click or script of a page or frame, whose address `document` holds
    kEngine,       // the engine's own steps: redirects, history, reloads, loads no script saw
  };
  Kind kind = Kind::kEngine;
  // For kDocument, as LocationURL gives addresses: the document that made the navigation, the
  // page on screen, and the documents of every frame the page holds or has held, as far as the
  // control has seen them ("about:unknown" for a frame whose document it could not read).
  QString document;
  QString page;
  QStringList frames;
  // For kEngine: a link, form or script of the page on screen would replace it with the address.
  bool replaces_page = false;
};

// Commands of CommandStateChange.
inline constexpr int CSC_UPDATECOMMANDS = -1;
inline constexpr int CSC_NAVIGATEFORWARD = 1;
inline constexpr int CSC_NAVIGATEBACK = 2;

class TEmbeddedWB : public QWidget {
  Q_OBJECT

 public:
  // The page is made on the session's profile; the session must outlive this control.
  TEmbeddedWB(InternetSession& session, QWidget* parent = nullptr);
  ~TEmbeddedWB() override;

  // Loads an address as the engine reads it (a wide string). BeforeNavigate2 is asked first, with
  // `origin` (kHost or kHostOutside), and may cancel the load.
  void Navigate(const QString& url, NavigationOrigin::Kind origin = NavigationOrigin::Kind::kHost);
  // Loads an address given as bytes: a file path (as the extracted page folder gives it) or an
  // address with a scheme.
  void Navigate2(const QByteArray& url,
                 NavigationOrigin::Kind origin = NavigationOrigin::Kind::kHost);
  void Stop();
  // The address of the document on screen; empty before the first navigation.
  QString LocationURL() const;
  // Whether the document on screen is the viewer's own page in place of a page the book does not
  // hold or cannot read.
  bool ShowsOwnPage() const;
  // Whether the document on screen is the engine's error page for a load that failed (a file
  // that is not there, an address that cannot be reached).
  bool ShowsErrorPage() const { return error_page_; }
  // True from a navigation's request until its document has finished loading.
  bool Busy() const { return busy_; }
  // Whether a document has been loaded (or is loading) in the control.
  bool HasDocument() const { return has_document_; }
  // Gives the page on screen the keyboard focus; nothing while no document is loaded.
  void UIActivate();
  // History and reload, for the navigation buttons. Back and forward go through the history
  // itself: the page actions do nothing after navigations that had no user gesture.
  void GoBack();
  void GoForward();
  void Refresh();

  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const { return page_; }
  // The messages of the document on screen (script dialogs, boxes its command links ask for).
  PageMessageGate& message_gate() const;

  // Command links, context menu, keys, find bar and print preview (embedded_wb_events.cpp).
  // BeforeNavigate2: every navigation of any frame before the engine follows it, also those that
  // only change the fragment or the history entry; `url` as LocationURL gives addresses. Setting
  // `cancel` keeps the page where it is.
  std::function<void(const QString& url, const NavigationOrigin& origin, bool& cancel)>
      OnBeforeNavigate2;
  // S_OK: the host has shown the menu, so none appears; S_FALSE or no handler: the engine's menu.
  std::function<HRESULT()> OnShowContextMenu;
  // Asked for every key going to the page, with the keys held at that keystroke. S_OK: the host
  // has handled it and the page never sees it; S_FALSE or no handler: the page gets it.
  std::function<HRESULT(Qt::KeyboardModifiers keys)> OnTranslateAccelerator;
  // The find bar (under the page, never over it) and the print preview for the page on screen;
  // nothing without a document.
  void ShowFindBar();
  void ShowPrintPreview();
  // Marks every occurrence of the text on the page on screen and selects the first, as the find
  // bar does, until the next find or navigation; an empty text takes the marks off.
  void HighlightText(const QString& text);
  FindBar* find_bar() const { return find_bar_; }
  PrintPreview* print_preview() const { return print_preview_; }
  CommandLinkScript* command_links() const { return command_links_; }

 signals:
  void DocumentComplete(const QString& url);
  void CommandStateChange(int command, bool enable);

 private:
  void ReportHistoryState();
  // Command links, context menu, keys, find bar and print preview.
  void InstallBrowserEvents();
  bool NavigationRequested(const QUrl& url, int type, bool main_frame);
  void NewWindowRequested(const QUrl& url, bool user_initiated);
  void CommandLinkClicked(const QString& url, const QString& document, const QStringList& frames);
  void NoteFrameLoad(const QString& address);
  // Asks BeforeNavigate2 about one of the control's own loads; true when it may go ahead.
  bool HostMayNavigate(const QString& url, NavigationOrigin::Kind origin);
  void ContextMenuRequested(const QPoint& position);
  CommandLinkScript* command_links_ = nullptr;
  FindBar* find_bar_ = nullptr;
  PrintPreview* print_preview_ = nullptr;

  InternetSession* session_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QWebEnginePage* page_ = nullptr;  // a BrowserPage
  bool busy_ = false;
  bool has_document_ = false;
  bool error_page_ = false;
  // The frames whose documents the engine has offered to load since the page's own load began.
  QStringList frame_loads_;
};

}  // namespace ebook
