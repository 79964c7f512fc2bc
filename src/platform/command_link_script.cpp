#include "platform/command_link_script.h"

#include <QFile>
#include <QRandomGenerator>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace ebook {
namespace {

constexpr char kHostName[] = "ebookCommandLinks";
constexpr char kScriptName[] = "ebook-command-links";

// Listens on the window in the capture phase, before any of the page's own listeners. Only the top
// frame has the channel: frames below it send their reports to the top frame's script, marked with
// a token that exists only in this world's copy of the script, so that no page can make up a
// report (the top frame's script takes the marked messages before any page listener sees them).
// Reports that come before the channel is ready wait in a queue. Every document says whether it is
// the top one and what its address is, so that the host knows what a page holds.
constexpr char kScript[] = R"js(
(function () {
  'use strict';
  if (window.__ebookCommandLinks) return;
  window.__ebookCommandLinks = true;
  var token = '@TOKEN@';
  var top = window === window.top;
  var host = null, waiting = [];
  function send(call) { if (host) call(host); else waiting.push(call); }
  if (top) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      host = channel.objects.ebookCommandLinks;
      var calls = waiting; waiting = [];
      calls.forEach(function (call) { call(host); });
    });
    window.addEventListener('message', function (event) {
      var data = event.data;
      if (!data || typeof data !== 'object' || data.ebookToken !== token) return;
      event.stopImmediatePropagation();
      if (event.source === window) return;
      if (data.kind === 'document') {
        var frame_url = String(data.document);
        send(function (h) { h.documentCreated(false, frame_url); });
      } else if (data.kind === 'link') {
        var url = String(data.url), document_url = String(data.document);
        send(function (h) { h.activate(url, document_url); });
      }
    }, true);
  }
  function report(kind, url) {
    var document_url = location.href;
    if (!top) {
      window.top.postMessage({ebookToken: token, kind: kind, url: url, document: document_url}, '*');
    } else if (kind === 'document') {
      send(function (h) { h.documentCreated(true, document_url); });
    } else {
      send(function (h) { h.activate(url, document_url); });
    }
  }
  report('document', '');
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) report('document', '');
  }, true);
  // Every navigation of this document, whoever asks for it (a link, a form, a script, a history
  // call), after the page's own handlers of its clicks: a link whose click the page cancels makes
  // none. A command address never becomes a history entry; only a new navigation, never a step
  // through the history or a reload, is reported as a command.
  if (window.navigation) {
    navigation.addEventListener('navigate', function (event) {
      var url = String(event.destination.url);
      if (url.toLowerCase().indexOf('#do#') < 0) return;
      if (event.cancelable) event.preventDefault();
      var type = event.navigationType;
      if (type === 'push' || type === 'replace') report('link', url);
    });
  }
})();
)js";

// A new token for every script: 128 random bits as hex.
QString NewToken() {
  QString token;
  for (int i = 0; i < 4; ++i)
    token +=
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
  return token;
}

}  // namespace

QString CommandLinkScript::Source(const QString& token) {
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (client.open(QIODevice::ReadOnly)) source = QString::fromUtf8(client.readAll());
  return source + QLatin1Char('\n') +
         QString::fromUtf8(kScript).replace(QLatin1String("@TOKEN@"), token);
}

CommandLinkScript::CommandLinkScript(QWebEnginePage* page, QObject* parent)
    : QObject(parent), channel_(new QWebChannel(this)) {
  channel_->registerObject(QString::fromLatin1(kHostName), this);
  page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);

  QWebEngineScript script;
  script.setName(QString::fromLatin1(kScriptName));
  script.setSourceCode(Source(NewToken()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(true);
  page->scripts().insert(script);
}

CommandLinkScript::~CommandLinkScript() = default;

void CommandLinkScript::activate(const QString& url, const QString& document) {
  emit Activated(url, document);
}

// A page that makes frames without end is kept to a short list; past it, one address that is no
// book page stands for the rest.
void CommandLinkScript::documentCreated(bool top, const QString& document) {
  constexpr qsizetype kMostFrames = 64;
  if (top) {
    frame_documents_.clear();
  } else if (!frame_documents_.contains(document)) {
    if (frame_documents_.size() < kMostFrames) {
      frame_documents_.append(document);
    } else {
      frame_documents_.back() = QStringLiteral("about:more-frames");
    }
  }
}

}  // namespace ebook
