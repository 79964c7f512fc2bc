#pragma once
// Answers the internal page scheme: one page protocol handler per request, started with the
// address in its http://ebook/ form and read until it reports the end.

#include <string>

#include <QWebEngineUrlSchemeHandler>

namespace ebook {

class PageRequestInterceptor;
class TeProtocolFactory;

// A page whose record cannot be read is answered, when a frame asked for it as its document, with
// the viewer's own page that says which page and why; a picture, style or script fails as before.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const TeProtocolFactory& factory, PageRequestInterceptor* requests,
                    QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), factory_(factory), requests_(requests) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The address (http://ebook/ form) that the page of an unreadable page links to.
  void set_first_page(const std::string& address) { first_page_ = address; }

 private:
  const TeProtocolFactory& factory_;
  PageRequestInterceptor* requests_;
  std::string first_page_;
};

}  // namespace ebook
