#pragma once
// The window's icon: the book's logo where the toolbar shows one, else the program's own.

#include <QIcon>
#include <QPixmap>

namespace ebook {

// The program's icon: resources/ebook-icon.png, a resource of the ebook program itself (null in
// other programs), drawn from ebook-icon.svg beside it. Qt reads SVG only through a plugin that
// neither the viewer nor a portable book's runtime carries.
QIcon ProgramIcon();

// The logo as a window icon: centred on a transparent square, since desktops draw icons square
// and a wide logo would be squeezed. Null for a null logo.
QIcon LogoIcon(const QPixmap& logo);

}  // namespace ebook
