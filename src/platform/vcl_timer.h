#pragma once
// A timer with the class library's meaning: the interval is an unsigned 32-bit count of
// milliseconds, an interval of 0 never fires, and enabling an enabled timer does not restart its
// countdown. Qt's timer differs on all three.

#include <cstdint>
#include <functional>

#include <QObject>
#include <QTimer>

namespace ebook {

class VclTimer : public QObject {
 public:
  explicit VclTimer(QObject* parent = nullptr);

  // Changing the interval of an enabled timer starts a new countdown.
  void setInterval(uint32_t ms);
  uint32_t interval() const { return interval_; }
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  // Whether a countdown really runs: enabled, interval not 0 and within what the platform timer
  // can count (an interval past that never fires).
  bool armed() const { return timer_.isActive(); }
  // Milliseconds left of the running countdown; -1 when none runs.
  int remaining() const { return timer_.remainingTime(); }

  std::function<void()> OnTimer;

 private:
  void Update();

  QTimer timer_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace ebook
