#pragma once
// Real mouse clicks and keys on the page on screen: sent to the browser's focus proxy at the place
// where the page lays an element out, as a reader's input arrives.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineView>

#include "window_fixture.h"

namespace ebook {

// The centre of the element with the id, in the view's coordinates; (-1, -1) when it is not there.
inline QPoint ElementCentre(TBB1& window, const QString& id) {
  const QString json =
      RunScript(window.webbrowser1->page(),
                QStringLiteral("(function(){var e=document.getElementById('%1');"
                               "if(!e) return '{}';var r=e.getBoundingClientRect();"
                               "return JSON.stringify({x:r.left+r.width/2,"
                               "y:r.top+r.height/2});})()")
                    .arg(id))
          .toString();
  const QJsonObject place = QJsonDocument::fromJson(json.toUtf8()).object();
  if (!place.contains(QStringLiteral("x"))) return {-1, -1};
  // Centres fall on half pixels, which toInt() would take for no number at all.
  return {qRound(place.value(QStringLiteral("x")).toDouble()),
          qRound(place.value(QStringLiteral("y")).toDouble())};
}

inline QWidget* PageInput(TBB1& window) {
  QWebEngineView* view = window.webbrowser1->view();
  return view->focusProxy() ? view->focusProxy() : view;
}

// A click with the button on the element; false when the element is not on the page.
inline bool ClickElement(TBB1& window, const QString& id, Qt::MouseButton button = Qt::LeftButton) {
  const QPoint centre = ElementCentre(window, id);
  if (centre.x() < 0) return false;
  QTest::mouseClick(PageInput(window), button, {}, centre);
  return true;
}

}  // namespace ebook
