#include "delay_with_messages.h"

#include <chrono>
#include <thread>

namespace ebook {

uint32_t MillisecondTicks() {
  const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  // Only the low 32 bits are kept, as a 32-bit tick counter has them.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count());
}

void DelayWithMessages(uint32_t ms, const std::function<void()>& pump) {
  const uint32_t start = MillisecondTicks();
  for (;;) {
    if (pump) pump();
    if (ms == 0 || DelayIsOver(start, MillisecondTicks(), ms)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace ebook
