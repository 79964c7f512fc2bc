#pragma once
// The zoom levels that Ctrl+plus and Ctrl+minus step through, as browsers have them.

namespace ebook {

inline constexpr double kSmallestZoom = 0.25;
inline constexpr double kLargestZoom = 5.0;

// The next level up (`direction` > 0) or down (< 0) from `current`; a level between two steps
// goes to the nearer one in that direction; at either end the end stays.
double NextZoom(double current, int direction);

}  // namespace ebook
