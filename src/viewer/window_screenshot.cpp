#include "viewer/window_screenshot.h"

#include <cstdio>
#include <memory>

#include <QImage>
#include <QPointer>
#include <QTimer>

#include "viewer/bb1.h"

namespace ebook {
namespace {

// The engine paints a moment after it reports the document complete.
constexpr int kSettleMs = 1500;
// A book that opens no page is pictured all the same.
constexpr int kNoPageMs = 20000;

void TakeAndClose(QPointer<TBB1> window, const QString& path) {
  if (!window) return;
  const QImage picture = window->grab().toImage();
  if (picture.save(path, "PNG")) {
    std::fprintf(stderr, "ebook: saved a picture of the window to %s\n",
                 path.toLocal8Bit().constData());
  } else {
    std::fprintf(stderr, "ebook: could not save a picture to %s\n", path.toLocal8Bit().constData());
  }
  window->close();
}

}  // namespace

void ArrangeScreenshot(TBB1& window, const QString& path) {
  QPointer<TBB1> target(&window);
  auto taken = std::make_shared<bool>(false);
  const auto take_later = [target, path, taken](int delay) {
    if (*taken) return;
    *taken = true;
    QTimer::singleShot(delay, target, [target, path] { TakeAndClose(target, path); });
  };
  if (window.FirstDocumentComplete) {
    take_later(kSettleMs);
    return;
  }
  QObject::connect(&window, &TBB1::DocumentCompleted, &window,
                   [take_later] { take_later(kSettleMs); });
  QTimer::singleShot(kNoPageMs, &window, [take_later] { take_later(0); });
}

}  // namespace ebook
