#pragma once
// The available area of the screen a window is on, for the rules of screen_fit.h.

#include <vector>

#include "viewer/rules/screen_fit.h"

class QWidget;

namespace ebook {

// The available area of `window`'s screen, or of the primary screen while it has none; empty
// without any screen.
ScreenArea AvailableArea(const QWidget& window);

// The available areas of all screens, the primary screen's first.
std::vector<ScreenArea> AvailableAreas();

// The size of all screens together: no window of ours grows past it.
PixelSize AllScreensSize();

}  // namespace ebook
