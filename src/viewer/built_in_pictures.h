#pragma once
// The program's own pictures: the toolbar buttons' and the logo's until a book brings its own, and
// the table of contents' closed book, open book and page.

#include <array>

#include <QIcon>
#include <QPixmap>

namespace ebook {

// The 16 x 16 picture of SpeedButton<number> (1 to 9 and 12); the running style's standard icon
// where one fits, one of ours where none does.
QIcon BuiltInButtonPicture(int number);

// The 32 x 32 logo: a closed book.
QPixmap BuiltInLogo();

// The tree's image list, 16 x 16 each: 0 a closed book, 1 an open book, 2 a page.
std::array<QIcon, 3> TocPictures();

}  // namespace ebook
