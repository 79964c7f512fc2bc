#pragma once
// EBOOK_SCREENSHOT=<file.png>: the viewer saves a picture of its main window once the first page
// has loaded, then closes as usual. Lets authors (and scripts without a display) see a book.

#include <QString>

namespace ebook {

class TBB1;

inline constexpr char kScreenshotVariable[] = "EBOOK_SCREENSHOT";

// Arranges the picture of `window` to be written to `path` after its first document completes
// (or after a while when none does), then closes the window.
void ArrangeScreenshot(TBB1& window, const QString& path);

}  // namespace ebook
