// TBB1's reading state, kept beside the bookmark when the book keeps one: the window, the side
// pane, the zoom, the scroll position of the bookmarked page and the search's choices, stored at
// closing and restored at the next start. Values that do not read are ignored, one by one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include "platform/user_store.h"
#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/bookmark_page.h"
#include "viewer/rules/window_restore.h"
#include "viewer/screen_area.h"
#include "viewer/window_outer_size.h"

namespace ebook {
namespace {

// How long closing waits for the page to say where it is scrolled to.
constexpr int kScrollReadMs = 1000;

template <typename Value>
std::optional<Value> ParseStored(const std::optional<QString>& text,
                                 std::optional<Value> (*parse)(std::string_view)) {
  if (!text) return std::nullopt;
  return parse(text->toStdString());
}

// A page's scroll offset from the script's number; nothing for what no page gives.
std::optional<int> ScrollLength(const QVariant& value) {
  bool number = false;
  const double length = value.toDouble(&number);
  if (!number || !std::isfinite(length) || length < 0) return std::nullopt;
  return static_cast<int>(std::lround(std::min<double>(length, std::numeric_limits<int>::max())));
}

// Where the page on screen is scrolled to, asked in the viewer's own script world (the page's
// scripts cannot answer for it), with a bounded wait; nothing when the page does not answer.
std::optional<ScrollOffset> PageScroll(QWebEnginePage& page) {
  auto answer = std::make_shared<std::optional<QVariant>>();
  QEventLoop wait;
  QPointer<QEventLoop> waiting(&wait);
  page.runJavaScript(QStringLiteral("[window.scrollX, window.scrollY]"),
                     QWebEngineScript::ApplicationWorld, [answer, waiting](const QVariant& value) {
                       *answer = value;
                       if (waiting) waiting->quit();
                     });
  if (!*answer) {
    QTimer::singleShot(kScrollReadMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!*answer) return std::nullopt;
  const QVariantList offset = (*answer)->toList();
  if (offset.size() != 2) return std::nullopt;
  const std::optional<int> x = ScrollLength(offset[0]);
  const std::optional<int> y = ScrollLength(offset[1]);
  if (!x || !y) return std::nullopt;
  return ScrollOffset{*x, *y};
}

}  // namespace

// The stored window wins over the settings' size and placement; the border and caption buttons
// stay as the settings made them.
void TBB1::RestoreWindowState(const WindowFrame& frame, OuterSize& outer) {
  if (!DevoSettings().bookmark) return;
  const std::optional<WindowState> stored =
      ParseStored(StoredValue(kWindowValueName), &ParseWindowState);
  if (!stored) return;
  const WindowState start =
      RestoredWindow(*stored, frame, {outer.outer.width(), outer.outer.height()}, AvailableAreas());
  outer.outer = QSize(start.normal.width, start.normal.height);
  outer.centred = false;
  outer.corner = QPoint(start.normal.x, start.normal.y);
  outer.maximised = start.maximised;
  initial_state_ = start.maximised ? Qt::WindowMaximized : Qt::WindowNoState;
}

// The book's stored values, bookmark and reading state, from one reading of the store.
std::optional<QString> TBB1::StoredValue(std::string_view name) {
  static constexpr std::string_view kNames[] = {kBookmarkValueName, kWindowValueName,
                                                kPaneValueName,     kZoomValueName,
                                                kScrollValueName,   kSearchValueName};
  if (!stored_values_) {
    const std::vector<std::optional<QString>> read =
        ReadUserStrings(BookmarkKey(), {std::begin(kNames), std::end(kNames)});
    stored_values_.emplace();
    for (size_t i = 0; i < read.size(); ++i)
      if (read[i]) stored_values_->emplace(kNames[i], *read[i]);
  }
  const auto found = stored_values_->find(name);
  if (found == stored_values_->end()) return std::nullopt;
  return found->second;
}

void TBB1::ReadReadingState() {
  restored_pane_ = ParseStored(StoredValue(kPaneValueName), &ParsePaneState);
  if (const std::optional<double> zoom = ParseStored(StoredValue(kZoomValueName), &ParseZoom))
    webbrowser1->view()->setZoomFactor(*zoom);
  if (const std::optional<SearchChoices> choices =
          ParseStored(StoredValue(kSearchValueName), &ParseSearchChoices))
    SetSearchChoices(*choices);
  restored_scroll_ = ParseStored(StoredValue(kScrollValueName), &ParseScroll);
  if (restored_scroll_) {
    connect(
        webbrowser1, &TEmbeddedWB::DocumentComplete, this, [this] { RestoreScroll(); },
        Qt::SingleShotConnection);
  }
}

// Once the window has its size: the pane's width is bounded by it.
void TBB1::RestorePane() {
  const std::optional<PaneState> pane = std::exchange(restored_pane_, std::nullopt);
  if (!pane || DevoSettings().DATA.empty()) return;
  switch (pane->shown) {
    case SidePane::kContents:
      SpeedButton12Click();
      break;
    case SidePane::kSearch:
      SpeedButton6Click();
      break;
    case SidePane::kNone:
      SpeedButton10Click();
      break;
  }
  const int width = RestoredPaneWidth(pane->width, Panel2->minimumWidth(), Splitter1->width());
  Splitter1->setSizes({width, Splitter1->width() - width - Splitter1->handleWidth()});
}

// The stored offset belongs to the bookmarked page: it is applied only when that page is the
// first to complete, and then wins over an anchor in its address (the reader had scrolled on from
// where the anchor took them). An extracted book's first page completes before the window is
// shown, where the page has no room to scroll in yet: the offset then waits for the window.
void TBB1::RestoreScroll() {
  if (!restored_scroll_) return;
  if (!isVisible()) {
    scroll_waits_for_show_ = true;
    return;
  }
  const ScrollOffset offset = *std::exchange(restored_scroll_, std::nullopt);
  if (BookmarkURL.empty()) return;
  const std::optional<std::string> shown = StoredBookmarkOf(TextBytes(webbrowser1->LocationURL()));
  if (!shown || shown != StoredBookmarkOf(BookmarkURL)) return;
  webbrowser1->page()->runJavaScript(
      QStringLiteral("window.scrollTo(%1, %2)").arg(offset.x).arg(offset.y),
      QWebEngineScript::ApplicationWorld);
}

// The scroll position is stored only for the page the bookmark names; an empty value takes back
// the one of an earlier run.
void TBB1::StoreReadingState() {
  if (!webbrowser1) return;
  WindowState window;
  const QWindow* handle = windowHandle();
  // The normal rectangle, also while the window is maximised or minimised.
  const QRect outer =
      normalGeometry().marginsAdded(handle != nullptr ? handle->frameMargins() : QMargins());
  window.normal = {outer.x(), outer.y(), outer.width(), outer.height()};
  window.maximised = isMaximized() && !isMinimized();

  PaneState pane;
  if (!Panel2->isHidden()) {
    pane.shown = !TocPanel->isHidden()      ? SidePane::kContents
                 : !SearchPanel->isHidden() ? SidePane::kSearch
                                            : SidePane::kNone;
  }
  pane.width = Panel2->width();

  std::optional<ScrollOffset> scroll;
  if (ShowsBookPage()) scroll = PageScroll(*webbrowser1->page());

  std::vector<std::pair<std::string_view, QString>> values;
  if (window.normal.width > 0 && window.normal.height > 0)
    values.emplace_back(kWindowValueName, QString::fromStdString(FormatWindowState(window)));
  if (pane.width > 0)
    values.emplace_back(kPaneValueName, QString::fromStdString(FormatPaneState(pane)));
  values.emplace_back(kZoomValueName,
                      QString::fromStdString(FormatZoom(webbrowser1->view()->zoomFactor())));
  values.emplace_back(kScrollValueName,
                      scroll ? QString::fromStdString(FormatScroll(*scroll)) : QString());
  values.emplace_back(kSearchValueName,
                      QString::fromStdString(FormatSearchChoices(CurrentSearchChoices())));
  const std::string key = BookmarkKey();
  if (!WriteUserStrings(key, values))
    std::fprintf(stderr, "ebook: the reading state could not be written to %s\n",
                 UserStorePath(key).toLocal8Bit().constData());
}

}  // namespace ebook
