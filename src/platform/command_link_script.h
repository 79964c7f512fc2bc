#pragma once
// Command links that only change the fragment ("#DO#SHOW#...") never reach the engine's navigation
// requests, and clicking the same one twice changes nothing at all. A script of ours, injected into
// every frame in a world of its own that the pages' scripts cannot reach, sees every navigation of
// its document (links, forms, scripts, history calls) to an address holding "#do#" in any case,
// cancels it and reports it here over a web channel, together with the address of the document.

#include <QObject>
#include <QString>
#include <QStringList>

class QWebChannel;
class QWebEnginePage;

namespace ebook {

class CommandLinkScript : public QObject {
  Q_OBJECT

 public:
  // Installs the script and the channel on the page. Must outlive the page: the page keeps the
  // channel.
  CommandLinkScript(QWebEnginePage* page, QObject* parent);
  ~CommandLinkScript() override;

  // The addresses of the documents of frames below the top one that have reported since the top
  // document did, as the engine gives them: what a page holds besides itself.
  const QStringList& FrameDocuments() const { return frame_documents_; }

  // The script's calls. Addresses are as the engine gives them.
  Q_INVOKABLE void activate(const QString& url, const QString& document);
  Q_INVOKABLE void documentCreated(bool top, const QString& document);

  // The script's source with its token, the channel's own client script before it.
  static QString Source(const QString& token);

 signals:
  // A navigation to a command link made by a document; both addresses as the engine gives them.
  void Activated(const QString& url, const QString& document);

 private:
  QWebChannel* channel_ = nullptr;
  QStringList frame_documents_;
};

}  // namespace ebook
