#include "platform/vcl_timer.h"

#include <limits>

namespace ebook {

VclTimer::VclTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (OnTimer) OnTimer();
  });
}

void VclTimer::setInterval(uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void VclTimer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void VclTimer::Update() {
  timer_.stop();
  if (!enabled_ || interval_ == 0) return;
  if (interval_ > static_cast<uint32_t>(std::numeric_limits<int>::max())) return;
  timer_.start(static_cast<int>(interval_));
}

}  // namespace ebook
