/*
 * Owns the engine profile that pages run on and decides which handlers answer its internal
 * addresses. Book pages need two parts together: the interceptor, which claims their requests, and
 * a scheme handler, which exists only while the name space is registered. A second handler, for
 * the viewer's own pages, is made when a page folder is first set. The first page's address is
 * kept here because either handler may be created after it is known.
 */
#include "engine/internet_session.h"

#include <utility>

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "engine/own_page_handler.h"
#include "engine/page_address.h"
#include "engine/page_request_interceptor.h"
#include "engine/page_scheme_handler.h"

namespace ebook {

// The word goes before the first closing parenthesis that follows an opening one: "A/5.0 (X11;
// Linux) B" with "eDevo" gives "A/5.0 (X11; Linux; eDevo) B". Without such a pair it is appended,
// so "A/5.0" gives "A/5.0 (eDevo)".
QString UserAgentWith(const QString& user_agent, const QString& word) {
  const qsizetype open = user_agent.indexOf(QLatin1Char('('));
  const qsizetype close = open < 0 ? -1 : user_agent.indexOf(QLatin1Char(')'), open);
  if (close < 0) return user_agent + QLatin1String(" (") + word + QLatin1Char(')');
  QString result = user_agent;
  result.insert(close, QLatin1String("; ") + word);
  return result;
}

InternetSession::InternetSession()
    : profile_(new QWebEngineProfile()), interceptor_(std::make_unique<PageRequestInterceptor>()) {
  profile_->setHttpCacheType(QWebEngineProfile::NoCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setHttpUserAgent(UserAgentWith(profile_->httpUserAgent(), QStringLiteral("eDevo")));
  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  profile_->setUrlRequestInterceptor(interceptor_.get());
}

// The members holding the handlers and the interceptor are destroyed after this body, so each is
// detached first and the profile deleted while they still exist. Pages on the profile must be gone
// by then.
InternetSession::~InternetSession() {
  profile_->setUrlRequestInterceptor(nullptr);
  if (handler_) profile_->removeUrlSchemeHandler(handler_.get());
  if (own_pages_) profile_->removeUrlSchemeHandler(own_pages_.get());
  delete profile_;
}

void InternetSession::RegisterNameSpace(const TeProtocolFactory& factory, std::string_view scheme) {
  if (scheme != "http" || handler_) return;
  handler_ = std::make_unique<PageSchemeHandler>(factory, interceptor_.get());
  handler_->set_first_page(first_page_);
  registered_factory_ = &factory;
  profile_->installUrlSchemeHandler(kPageScheme, handler_.get());
  // Claimed last, once the handler is in place to answer; unregistering goes in the reverse order.
  interceptor_->set_claims_book_pages(true);
}

void InternetSession::UnregisterNameSpace(const TeProtocolFactory& factory,
                                          std::string_view scheme) {
  // Only the factory that was registered, compared by its address, can end the registration.
  if (scheme != "http" || !handler_ || registered_factory_ != &factory) return;
  interceptor_->set_claims_book_pages(false);
  profile_->removeUrlSchemeHandler(handler_.get());
  handler_.reset();
  registered_factory_ = nullptr;
}

void InternetSession::SetFirstPage(const std::string& address) {
  first_page_ = address;
  if (handler_) handler_->set_first_page(address);
  if (own_pages_) own_pages_->set_first_page(address);
}

void InternetSession::SetPageFolder(const std::string& folder) {
  interceptor_->set_page_folder(folder);
  if (!own_pages_) {
    own_pages_ = std::make_unique<OwnPageHandler>();
    own_pages_->set_first_page(first_page_);
    profile_->installUrlSchemeHandler(kOwnPageScheme, own_pages_.get());
  }
  own_pages_->set_page_folder(folder);
}

void InternetSession::SetPageWait(std::function<void(std::string_view relative_path)> wait) {
  interceptor_->set_page_wait(std::move(wait));
}

void InternetSession::SetSkippedPages(const std::vector<SkippedRecord>& skipped) {
  // The list is not kept here, so it must be set after SetPageFolder has made the handler.
  if (own_pages_) own_pages_->set_skipped(skipped);
}

bool InternetSession::IsOwnPage(const QUrl& engine_url) const {
  if (engine_url.scheme() == QLatin1String(kOwnPageScheme)) return true;
  return handler_ && engine_url.scheme() == QLatin1String(kPageScheme) &&
         handler_->AnswersWithOwnPage(engine_url);
}

bool InternetSession::ServedBookDocument(const QUrl& address) const {
  if (!handler_) return false;
  const QUrl engine_url = EngineFormOf(address);
  return engine_url.scheme() == QLatin1String(kPageScheme) &&
         handler_->ServedAsDocument(engine_url);
}

}  // namespace ebook
