#pragma once
// The book gives the main window's outer size, frame included. The frame is the window manager's
// and is known only once the manager has framed the shown window: the window is sized again then,
// its inside to the outer size less the frame, and centred by its outer size where that was asked
// for.

#include <optional>

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace ebook {

struct OuterSize {
  QSize outer;
  bool centred = false;
  // Where the frame's top-left corner goes (a place kept from the last run); wins over centred.
  std::optional<QPoint> corner;
  // The size cannot be changed by the reader (single border, tool window).
  bool fixed = false;
  // The window starts maximised: a size fixed before would keep it from filling the screen, so
  // it is fixed once the window is back in its normal state.
  bool maximised = false;
};

class WindowOuterSize : public QObject {
 public:
  // Sizes `window` now as if it had no frame, and again once it is shown with one. A maximised or
  // minimised window is sized once it is back in its normal state.
  WindowOuterSize(QWidget& window, const OuterSize& size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(bool fix);
  void Finish();

  QWidget& window_;
  OuterSize size_;
  bool pending_ = false;
  // Runs from the first time the window is shown in its normal state.
  QElapsedTimer framing_;
};

}  // namespace ebook
