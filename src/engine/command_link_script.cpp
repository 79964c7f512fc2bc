#include "engine/command_link_script.h"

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
// Reports that come before the channel is ready wait in a queue.
//
// A frame's own report of itself would come a task too late: a frame may act the moment it is
// made. So every command carries the frames the page holds at that very moment, read from the top
// down in this world, together with every frame an earlier command of this document found: what
// the page has held. A frame whose address this world cannot read (another origin), or whose
// element names no document to load (a frame a script wrote, which takes its writer's address, or
// one of srcdoc), is "about:unknown".
constexpr char kScript[] = R"js(
(function () {
  'use strict';
  if (window.__ebookCommandLinks) return;
  window.__ebookCommandLinks = true;
  var token = '@TOKEN@';
  var top = window === window.top;
  var host = null, waiting = [];
  var held = [];
  var most_frames = 64;
  function send(call) { if (host) call(host); else waiting.push(call); }
  function hold(address) {
    if (held.indexOf(address) >= 0) return;
    if (held.length < most_frames) held.push(address);
    else held[most_frames - 1] = 'about:more-frames';
  }
  function framesNow() {
    var found = [];
    function walk(w, depth) {
      var count = 0;
      try { count = w.frames.length; } catch (e) { found.push('about:unknown'); return; }
      for (var i = 0; i < count; ++i) {
        if (found.length >= most_frames || depth > 32) { found.push('about:more-frames'); return; }
        var frame = w.frames[i], address = 'about:unknown';
        try {
          var element = frame.frameElement;
          var source = element && (element.getAttribute('src') || element.getAttribute('data'));
          if (source && !element.hasAttribute('srcdoc')) address = String(frame.location.href);
        } catch (e) {}
        found.push(address);
        walk(frame, depth + 1);
      }
    }
    walk(window.top, 0);
    return found;
  }
  function withHeld(frames) {
    frames.forEach(hold);
    return held.slice();
  }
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
      if (event.source === window || data.kind !== 'link') return;
      var url = String(data.url), document_url = String(data.document);
      var frames = Array.isArray(data.frames) ? data.frames.map(String) : ['about:unknown'];
      frames = withHeld(frames.concat(framesNow()));
      send(function (h) { h.activate(url, document_url, frames); });
    }, true);
  }
  function report(url) {
    var document_url = location.href;
    var frames = framesNow();
    if (!top) {
      window.top.postMessage({ebookToken: token, kind: 'link', url: url, document: document_url,
                              frames: frames}, '*');
    } else {
      frames = withHeld(frames);
      send(function (h) { h.activate(url, document_url, frames); });
    }
  }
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
      if (type === 'push' || type === 'replace') report(url);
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

void CommandLinkScript::activate(const QString& url, const QString& document,
                                 const QStringList& frames) {
  emit Activated(url, document, frames);
}

}  // namespace ebook
