#pragma once
// Stands in for the process's URL-moniker session: it owns the browser's engine profile and the
// two stand-ins that deliver pages through it (the http://ebook/ namespace and the case-blind
// file lookup inside the extracted page folder). It outlives every page made on its profile.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QUrl>

#include "units/skipped_records.h"

class QWebEngineProfile;

namespace ebook {

class TeProtocolFactory;
class PageRequestInterceptor;
class PageSchemeHandler;
class OwnPageHandler;

class InternetSession {
 public:
  // An off-the-record profile of its own: no HTTP cache, pictures and scripts on, "eDevo" in the
  // user agent.
  InternetSession();
  ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  QWebEngineProfile* profile() const { return profile_; }

  // From now on every http://ebook/ address is served by handlers that `factory` makes. Only the
  // scheme "http" is served this way; the factory must outlive the registration.
  void RegisterNameSpace(const TeProtocolFactory& factory, std::string_view scheme);
  void UnregisterNameSpace(const TeProtocolFactory& factory, std::string_view scheme);
  bool NameSpaceRegistered() const { return handler_ != nullptr; }

  // The book's first page (http://ebook/ form), linked from the page shown for a page that cannot
  // be read.
  void SetFirstPage(const std::string& address);

  // Extraction: file links inside `folder` that differ from a file only in letter case open it, and
  // a frame that asks for a file the folder does not hold shows the viewer's own page instead,
  // which says why (`SetSkippedPages`: the records that extraction left out).
  void SetPageFolder(const std::string& folder);
  void SetSkippedPages(const std::vector<SkippedRecord>& skipped);
  // Extraction still under way: every file asked for below the folder waits in `wait` first.
  void SetPageWait(std::function<void(std::string_view relative_path)> wait);

  // Whether the document at this address (as the engine loads it) is the viewer's own page in
  // place of a page of the book.
  bool IsOwnPage(const QUrl& engine_url) const;
  // Whether the engine has loaded a document at this address (http://ebook/ or engine form,
  // fragment aside) from a record of the book, as the page namespace's handler saw it.
  bool ServedBookDocument(const QUrl& address) const;

 private:
  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<PageRequestInterceptor> interceptor_;
  std::unique_ptr<PageSchemeHandler> handler_;
  std::unique_ptr<OwnPageHandler> own_pages_;
  const TeProtocolFactory* registered_factory_ = nullptr;
  std::string first_page_;
};

// The engine's user agent with `word` added inside its first pair of platform brackets.
QString UserAgentWith(const QString& user_agent, const QString& word);

}  // namespace ebook
