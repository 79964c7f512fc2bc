#pragma once
// Sees every request of the view's profile. It stands in for the two ways pages are delivered:
// http://ebook/ addresses go to the internal scheme while the page namespace is registered, and
// file links inside the extracted page folder that differ only in letter case find their file.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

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
  // Called with the path below the folder before any file of it is looked at, so that a page still
  // being extracted is there when the engine reads it.
  using PageWait = std::function<void(std::string_view relative_path)>;
  void set_page_wait(PageWait wait) { page_wait_ = std::move(wait); }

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
  PageWait page_wait_;
};

}  // namespace ebook
