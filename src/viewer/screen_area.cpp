#include "viewer/screen_area.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ebook {

ScreenArea AvailableArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->availableGeometry();
  return {area.x(), area.y(), area.width(), area.height()};
}

PixelSize AllScreensSize() {
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) all |= screen->geometry();
  return {all.width(), all.height()};
}

}  // namespace ebook
