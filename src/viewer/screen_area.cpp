#include "viewer/screen_area.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ebook {
namespace {

ScreenArea AreaOf(const QScreen& screen) {
  const QRect area = screen.availableGeometry();
  return {area.x(), area.y(), area.width(), area.height()};
}

}  // namespace

ScreenArea AvailableArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return AreaOf(*screen);
}

std::vector<ScreenArea> AvailableAreas() {
  std::vector<ScreenArea> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) areas.push_back(AreaOf(*primary));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) areas.push_back(AreaOf(*screen));
  }
  return areas;
}

PixelSize AllScreensSize() {
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) all |= screen->geometry();
  return {all.width(), all.height()};
}

}  // namespace ebook
