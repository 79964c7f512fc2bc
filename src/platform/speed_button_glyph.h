#pragma once
// The picture of a flat speed button made from a book's bitmap: the colour of its bottom-left
// pixel is drawn transparent, and the disabled look is derived from the result.

#include <QIcon>
#include <QPixmap>

namespace ebook {

// The bitmap with every pixel of its bottom-left pixel's colour made transparent.
QPixmap TransparentGlyph(const QPixmap& bitmap);

// The icon of a button: the transparent glyph, and the style's disabled look of it.
QIcon SpeedButtonGlyph(const QPixmap& bitmap);

}  // namespace ebook
