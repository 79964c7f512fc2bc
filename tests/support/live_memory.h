#pragma once
// Bytes held through operator new, now and at their highest since the last reset, for tests of
// what a hostile input can make the program hold at once. Linking this replaces the program's
// operator new and delete.

#include <cstddef>

namespace ebook::testing_support {

void ResetPeakLiveBytes();
size_t LiveBytes();
size_t PeakLiveBytes();

}  // namespace ebook::testing_support
