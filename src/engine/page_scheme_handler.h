#pragma once
// Answers the internal page scheme: one page protocol handler per request, started with the
// address in its http://ebook/ form and read until it reports the end.

#include <set>
#include <string>

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace ebook {

class PageRequestInterceptor;
class TeProtocolFactory;

// A page that the book does not hold, or whose record cannot be read, is answered, when a frame
// asked for it as its document, with the viewer's own page that says which page and why; a
// picture, style or script fails. Every reply carries the type the desktop gives its name.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const TeProtocolFactory& factory, PageRequestInterceptor* requests,
                    QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), factory_(factory), requests_(requests) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The address (http://ebook/ form) that the page of an unreadable page links to.
  void set_first_page(const std::string& address) { first_page_ = address; }
  // Whether a document at this internal address is (or would be) the viewer's own page: the book
  // does not hold the page, or its record could not be read.
  bool AnswersWithOwnPage(const QUrl& engine_url) const;
  // Whether this handler has answered a frame's request for the document at this internal address
  // (fragment aside) with a record of the book.
  bool ServedAsDocument(const QUrl& engine_url) const;

 private:
  const TeProtocolFactory& factory_;
  PageRequestInterceptor* requests_;
  std::string first_page_;
  std::set<std::string> unreadable_;
  std::set<QString> served_documents_;
};

}  // namespace ebook
