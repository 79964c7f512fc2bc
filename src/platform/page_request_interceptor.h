#pragma once
// Sees every request of the view's profile. It stands in for the two ways pages are delivered:
// http://ebook/ addresses go to the internal scheme while the page namespace is registered, and
// file links inside the extracted page folder that differ only in letter case find their file.

#include <string>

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

 private:
  bool claims_book_pages_ = false;
  std::string page_folder_;
};

}  // namespace ebook
