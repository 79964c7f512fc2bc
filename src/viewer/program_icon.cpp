/*
 * Supplies window icons, one from the program's own resource and one painted from a given logo.
 */
#include "viewer/program_icon.h"

#include <algorithm>

#include <QPainter>

namespace ebook {

QIcon ProgramIcon() {
  return QIcon(QStringLiteral(":/ebook/ebook-icon.png"));
}

QIcon LogoIcon(const QPixmap& logo) {
  if (logo.isNull()) return QIcon();
  const int side = std::max(logo.width(), logo.height());
  QPixmap square(side, side);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  // A 200 x 50 logo goes at (0, 75) in its 200 x 200 square.
  painter.drawPixmap((side - logo.width()) / 2, (side - logo.height()) / 2, logo);
  painter.end();
  return QIcon(square);
}

}  // namespace ebook
