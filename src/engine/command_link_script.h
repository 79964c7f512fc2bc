#pragma once
// Command links that only change the fragment ("#DO#SHOW#...") never reach the engine's navigation
// requests, and clicking the same one twice changes nothing at all. A script of ours, injected into
// every frame in a world of its own that the pages' scripts cannot reach, sees every navigation of
// its document (links, forms, scripts, history calls) to an address holding "#do#" in any case,
// cancels it and reports it here over a web channel, together with the address of the document and
// of every frame the page holds at that moment.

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

  // The script's calls. Addresses are as the engine gives them.
  Q_INVOKABLE void activate(const QString& url, const QString& document, const QStringList& frames);

  // The script's source with its token, the channel's own client script before it.
  static QString Source(const QString& token);

 signals:
  // A navigation to a command link made by a document, with the frames its page holds and has
  // held; every address as the engine gives it ("about:unknown" for a frame that cannot be read).
  void Activated(const QString& url, const QString& document, const QStringList& frames);

 private:
  QWebChannel* channel_ = nullptr;
};

}  // namespace ebook
