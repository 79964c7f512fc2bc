#include "platform/bitmap_picture.h"

#include <QImage>

#include "platform/bitmap_header.h"

namespace ebook {

QPixmap LoadBitmapPicture(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic();
  // Refused before the decoder allocates what the headers claim.
  const std::optional<uint64_t> pixels = BitmapPixelCount(bytes);
  if (pixels && *pixels > kMaxBitmapPixels) throw EInvalidGraphic();
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()), "BMP"))
    throw EInvalidGraphic();
  return QPixmap::fromImage(image);
}

}  // namespace ebook
