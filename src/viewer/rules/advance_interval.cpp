#include "viewer/rules/advance_interval.h"

namespace ebook {

uint32_t AdvanceIntervalMs(int32_t seconds) {
  // Unsigned, so the product wraps as the 32-bit count does instead of overflowing.
  return static_cast<uint32_t>(seconds) * 1000u;
}

}  // namespace ebook
