#include "engine/embedded_wb.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/browser_page.h"
#include "engine/internet_session.h"
#include "engine/page_address.h"

namespace ebook {
namespace {

// The engine's code for a load that was ended before it finished (net::ERR_ABORTED).
constexpr int kAbortedLoad = -3;

}  // namespace

TEmbeddedWB::TEmbeddedWB(InternetSession& session, QWidget* parent)
    : QWidget(parent), session_(&session) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  // The page belongs to the view, so it goes with it, always before the session's profile.
  page_ = new BrowserPage(session.profile(), view_);
  view_->setPage(page_);
  layout->addWidget(view_);
  // Command links, context menu, keys, find bar and print preview.
  InstallBrowserEvents();

  connect(page_, &QWebEnginePage::loadStarted, this, [this] {
    frame_loads_.clear();
    busy_ = true;
    has_document_ = true;
  });
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        error_page_ = false;
        break;
      case QWebEngineLoadingInfo::LoadFailedStatus:
        // A load that another one or Stop ended leaves the document as it was.
        error_page_ = info.isErrorPage() || info.errorCode() != kAbortedLoad;
        break;
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadSucceededStatus:
        break;
    }
  });
  connect(page_, &QWebEnginePage::urlChanged, this, [this] { ReportHistoryState(); });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
    busy_ = false;
    ReportHistoryState();
    emit DocumentComplete(LocationURL());
  });
}

TEmbeddedWB::~TEmbeddedWB() {
  // Pages go before their profile: the view and its page are deleted here, not with the widget
  // tree later.
  delete view_;
}

void TEmbeddedWB::Navigate(const QString& url, NavigationOrigin::Kind origin) {
  if (!HostMayNavigate(url, origin)) return;
  busy_ = true;
  has_document_ = true;
  // A book page is loaded in the engine's own form: a load from http:// that the interceptor
  // redirects crosses sites, and the engine then builds and drops a view for every page, which
  // grows memory and races inside the engine (6.4.2). Links written in pages still get the
  // redirect.
  QUrl target(url);
  if (session_->NameSpaceRegistered() && IsBookPageUrl(target)) target = EngineFormOf(target);
  page_->load(target);
}

void TEmbeddedWB::Navigate2(const QByteArray& url, NavigationOrigin::Kind origin) {
  if (!HostMayNavigate(QString::fromUtf8(url), origin)) return;
  busy_ = true;
  has_document_ = true;
  const QUrl address = url.startsWith('/') ? LocalPageUrl(url) : QUrl(QString::fromUtf8(url));
  page_->load(address);
}

void TEmbeddedWB::Stop() {
  page_->triggerAction(QWebEnginePage::Stop);
}

PageMessageGate& TEmbeddedWB::message_gate() const {
  return static_cast<BrowserPage*>(page_)->message_gate();
}

QString TEmbeddedWB::LocationURL() const {
  return ReportedAddress(page_->url());
}

bool TEmbeddedWB::ShowsOwnPage() const {
  return session_->IsOwnPage(page_->url());
}

void TEmbeddedWB::UIActivate() {
  if (has_document_) view_->setFocus();
}

// History and reload, for the navigation buttons.
void TEmbeddedWB::GoBack() {
  page_->history()->back();
}

void TEmbeddedWB::GoForward() {
  page_->history()->forward();
}

void TEmbeddedWB::Refresh() {
  page_->triggerAction(QWebEnginePage::Reload);
}

void TEmbeddedWB::ReportHistoryState() {
  emit CommandStateChange(CSC_NAVIGATEFORWARD, page_->history()->canGoForward());
  emit CommandStateChange(CSC_NAVIGATEBACK, page_->history()->canGoBack());
}

}  // namespace ebook
