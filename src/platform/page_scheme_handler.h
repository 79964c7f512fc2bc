#pragma once
// Answers the internal page scheme: one page protocol handler per request, started with the
// address in its http://ebook/ form and read until it reports the end.

#include <QWebEngineUrlSchemeHandler>

namespace ebook {

class TeProtocolFactory;

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const TeProtocolFactory& factory, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), factory_(factory) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const TeProtocolFactory& factory_;
};

}  // namespace ebook
