#include "platform/speed_button_glyph.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOption>

namespace ebook {

QPixmap TransparentGlyph(const QPixmap& bitmap) {
  if (bitmap.isNull()) return bitmap;
  QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = image.pixel(0, image.height() - 1) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] | 0xFF000000u) == transparent) line[x] = 0;
    }
  }
  return QPixmap::fromImage(image);
}

QIcon SpeedButtonGlyph(const QPixmap& bitmap) {
  const QPixmap glyph = TransparentGlyph(bitmap);
  QIcon icon(glyph);
  QStyleOption option;
  option.palette = QApplication::palette();
  icon.addPixmap(QApplication::style()->generatedIconPixmap(QIcon::Disabled, glyph, &option),
                 QIcon::Disabled);
  return icon;
}

}  // namespace ebook
