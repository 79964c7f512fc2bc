#pragma once
// Sees every request of the view's profile. It stands in for the two ways pages are delivered:
// http://ebook/ addresses go to the internal scheme while the page namespace is registered, and
// file links inside the extracted page folder that differ only in letter case find their file.

#include <deque>
#include <string>

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace ebook {

class PageRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void set_claims_book_pages(bool claims) { claims_book_pages_ = claims; }
  bool claims_book_pages() const { return claims_book_pages_; }
  // The folder (ending in "/") whose files are matched without regard to case; empty for none.
  void set_page_folder(const std::string& folder) { page_folder_ = folder; }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  // Whether the engine asked for this book page (in its engine form) as a frame's document, not as
  // a picture, style or script of one; the request is forgotten once asked about.
  bool TakeDocumentRequest(const QUrl& engine_url);

 private:
  void NoteDocumentRequest(const QUrl& engine_url);

  // The last few document requests of book pages, which the scheme handler has not yet answered.
  std::deque<QUrl> document_requests_;
  bool claims_book_pages_ = false;
  std::string page_folder_;
};

}  // namespace ebook
