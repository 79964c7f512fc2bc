#pragma once
// The browser control's page: it hands every request for a new document to the control before the
// engine follows it, and shows the pages' script dialogs (alert, confirm, prompt) with the
// application's title and icon instead of the engine's own captions.

#include <functional>

#include <QWebEnginePage>

#include "platform/page_message_gate.h"

namespace ebook {

class BrowserPage : public QWebEnginePage {
 public:
  using NavigationRequest =
      std::function<bool(const QUrl& url, NavigationType type, bool main_frame)>;

  BrowserPage(QWebEngineProfile* profile, QObject* parent);

  // Answers whether a navigation goes ahead; without it every navigation does.
  NavigationRequest OnNavigationRequest;

  // The messages of the document on screen: its script dialogs and the viewer's own boxes that it
  // asks for.
  PageMessageGate& message_gate() { return message_gate_; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                        QString* result) override;

 private:
  PageMessageGate message_gate_;
};

}  // namespace ebook
