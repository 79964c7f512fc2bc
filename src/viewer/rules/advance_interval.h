#pragma once
// The automatic page advance's timer interval from the [cNav] interval setting.

#include <cstdint>

namespace ebook {

// Seconds x 1000 as an unsigned 32-bit count of milliseconds: a negative number of seconds wraps
// to a very long interval, and 0 stays 0 (the timer never fires).
uint32_t AdvanceIntervalMs(int32_t seconds);

}  // namespace ebook
