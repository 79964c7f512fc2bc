#pragma once
// Pictures of a book that must be Windows bitmap files (splash, logo, toolbar buttons).

#include <string_view>

#include <QPixmap>

#include "units/errors.h"

namespace ebook {

class EInvalidGraphic : public EbookError {
 public:
  EInvalidGraphic() : EbookError("Bitmap image is not valid") {}
};

// The picture of a bitmap file's bytes; raises EInvalidGraphic for anything else, other picture
// formats included.
QPixmap LoadBitmapPicture(std::string_view bytes);

}  // namespace ebook
