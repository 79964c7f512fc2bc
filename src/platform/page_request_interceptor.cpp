#include "platform/page_request_interceptor.h"

#include <QFile>
#include <QFileInfo>

#include "platform/case_folded_path.h"
#include "platform/page_address.h"

namespace ebook {

// The engine (6.4.2) crashes when one request is redirected twice: each rule redirects only from
// an address that the other rule and the redirect target can never match again.
void PageRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  if (claims_book_pages_ && url.scheme() == QLatin1String("http") && IsBookPageUrl(url)) {
    info.redirect(EngineFormOf(url));
    return;
  }
  if (page_folder_.empty() || !url.isLocalFile()) return;
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  const std::string local(path.constData(), static_cast<size_t>(path.size()));
  if (!local.starts_with(page_folder_) || QFileInfo::exists(url.toLocalFile())) return;
  const std::optional<std::string> found =
      FindPathIgnoringCase(page_folder_, std::string_view(local).substr(page_folder_.size()));
  if (!found || *found == local) return;
  QUrl target = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(*found)));
  target.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
  target.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  info.redirect(target);
}

}  // namespace ebook
