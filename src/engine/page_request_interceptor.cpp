#include "engine/page_request_interceptor.h"

#include <QFile>
#include <QFileInfo>

#include "engine/page_address.h"
#include "os/case_folded_path.h"

namespace ebook {

// The engine (6.4.2) crashes when one request is redirected twice: each rule redirects only from
// an address that the other rule and the redirect target can never match again.
void PageRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  const bool document = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
  if (claims_book_pages_ && url.scheme() == QLatin1String("http") && IsBookPageUrl(url)) {
    if (document) NoteDocumentRequest(EngineFormOf(url));
    info.redirect(EngineFormOf(url));
    return;
  }
  if (document && url.scheme() == QLatin1String(kPageScheme)) NoteDocumentRequest(url);
  if (page_folder_.empty() || !url.isLocalFile()) return;
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  const std::string local(path.constData(), static_cast<size_t>(path.size()));
  if (!local.starts_with(page_folder_)) return;
  if (page_wait_) page_wait_(std::string_view(local).substr(page_folder_.size()));
  if (QFileInfo::exists(url.toLocalFile())) return;
  const std::optional<std::string> found =
      FindPathIgnoringCase(page_folder_, std::string_view(local).substr(page_folder_.size()));
  if (!found) {
    // The folder lacks the file: a frame shows the viewer's own page there, not the engine's.
    if (document) info.redirect(OwnPageUrlOf(url));
    return;
  }
  if (*found == local) return;
  QUrl target = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(*found)));
  target.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
  target.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  info.redirect(target);
}

namespace {
// Requests that never reach the handler (a navigation cancelled at once) must not pile up.
constexpr size_t kDocumentRequestsKept = 32;

QUrl WithoutFragment(const QUrl& url) {
  return url.adjusted(QUrl::RemoveFragment);
}
}  // namespace

void PageRequestInterceptor::NoteDocumentRequest(const QUrl& engine_url) {
  document_requests_.push_back(WithoutFragment(engine_url));
  if (document_requests_.size() > kDocumentRequestsKept) document_requests_.pop_front();
}

bool PageRequestInterceptor::TakeDocumentRequest(const QUrl& engine_url) {
  const QUrl wanted = WithoutFragment(engine_url);
  for (auto at = document_requests_.begin(); at != document_requests_.end(); ++at) {
    if (*at == wanted) {
      document_requests_.erase(at);
      return true;
    }
  }
  return false;
}

}  // namespace ebook
