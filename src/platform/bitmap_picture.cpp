#include "platform/bitmap_picture.h"

#include <cstring>

#include <QImage>

#include "os/bitmap_reader.h"

namespace ebook {

QPixmap LoadBitmapPicture(std::string_view bytes, QSize most) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic();
  DecodedBitmap decoded;
  try {
    decoded = DecodeBitmap(bytes, {static_cast<uint32_t>(std::max(most.width(), 1)),
                                   static_cast<uint32_t>(std::max(most.height(), 1))});
  } catch (const BitmapError&) {
    throw EInvalidGraphic();
  }
  const int width = static_cast<int>(decoded.size.width);
  const int height = static_cast<int>(decoded.size.height);
  QImage image(width, height, decoded.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) throw EInvalidGraphic();
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), decoded.pixels.data() + static_cast<size_t>(y) * width,
                static_cast<size_t>(width) * sizeof(uint32_t));
  }
  decoded.pixels = {};
  return QPixmap::fromImage(std::move(image));
}

}  // namespace ebook
