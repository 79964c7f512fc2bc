#pragma once
// Pictures of a book that must be Windows bitmap files (splash, logo, toolbar buttons).

#include <string_view>

#include <QPixmap>
#include <QSize>

#include "units/errors.h"

namespace ebook {

class EInvalidGraphic : public EbookError {
 public:
  EInvalidGraphic() : EbookError("Bitmap image is not valid") {}
};

// The picture of a bitmap file's bytes, decoded to at most `most` (bitmap_reader.h: scaled down,
// its proportions kept, only the scaled pixels ever held); raises EInvalidGraphic for anything
// else, other picture formats and bitmaps that cannot be decoded whole included.
QPixmap LoadBitmapPicture(std::string_view bytes, QSize most);

}  // namespace ebook
