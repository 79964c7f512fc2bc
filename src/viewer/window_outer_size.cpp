#include "viewer/window_outer_size.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "viewer/screen_area.h"

namespace ebook {
namespace {

// How long a shown window may take to get its frame.
constexpr int kFramingMs = 3000;

constexpr Qt::WindowStates kNotNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

QMargins FrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr && window.isVisible() ? handle->frameMargins() : QMargins();
}

}  // namespace

WindowOuterSize::WindowOuterSize(QWidget& window, const OuterSize& size)
    : QObject(&window), window_(window), size_(size) {
  Apply(size_.fixed && !size_.maximised);
  window_.installEventFilter(this);
}

// The manager frames the window after it is shown and reports that as a move or resize. Sizing
// waits for the event to be handled, and for the window's normal state. A manager that gives no
// frame (or none at all) leaves the size as it is; after a short while, or once the frame is known
// and the window sized by it, the size is the reader's.
bool WindowOuterSize::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      break;
    default:
      return false;
  }
  if (pending_) return false;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    if (!window_.isVisible() || (window_.windowState() & kNotNormal)) return;
    if (!framing_.isValid()) framing_.start();
    const QMargins frame = FrameMargins(window_);
    if (framing_.hasExpired(kFramingMs) && frame.isNull()) return Finish();
    Apply(size_.fixed);
    if (!frame.isNull()) Finish();
  });
  return false;
}

void WindowOuterSize::Finish() {
  window_.removeEventFilter(this);
  deleteLater();
}

void WindowOuterSize::Apply(bool fix) {
  const QMargins frame = FrameMargins(window_);
  const QSize inside = size_.outer.shrunkBy(frame).expandedTo(QSize(0, 0));
  if (fix) {
    window_.setFixedSize(inside);
  } else {
    window_.resize(inside);
  }
  // A window is placed by its frame's top-left corner.
  if (size_.corner) return window_.move(*size_.corner);
  if (!size_.centred) return;
  const ScreenArea area = AvailableArea(window_);
  if (area.width <= 0 || area.height <= 0) return;
  const PixelPoint corner = CentredOn({size_.outer.width(), size_.outer.height()}, area);
  window_.move(corner.x, corner.y);
}

}  // namespace ebook
