#pragma once
// Waiting while the caller's messages keep being handled: the waits of the start-up step run
// before any window exists, but the platform's queue must not stall meanwhile.

#include <cstdint>
#include <functional>

namespace ebook {

// A monotonic millisecond counter; only differences of two readings mean anything, and they stay
// right across the counter's wrap at 2^32.
uint32_t MillisecondTicks();

// Milliseconds from reading `start` to reading `now`, in uint32 arithmetic (wrap-safe).
inline uint32_t TicksElapsed(uint32_t start, uint32_t now) {
  return now - start;
}

// A reading is truncated to the millisecond, so the first reading may already be almost a whole
// millisecond old: a wait of `ms` is over only when more than `ms` ticks have passed. The longest
// wait that two readings can still tell is 2^32 - 2 ms; longer ones are cut to it.
inline bool DelayIsOver(uint32_t start, uint32_t now, uint32_t ms) {
  if (ms == UINT32_MAX) ms = UINT32_MAX - 1;
  return TicksElapsed(start, now) > ms;
}

// Waits at least `ms` milliseconds, calling `pump` (when set) at least once and then over and over,
// with a short sleep between calls so the wait does not keep a core busy. A wait of 0 pumps once.
void DelayWithMessages(uint32_t ms, const std::function<void()>& pump);

}  // namespace ebook
