#pragma once
// The largest single request made of operator new since the last reset. Linux overcommits, so a
// loader that allocates what a hostile count announces would survive; this makes it visible.

#include <cstddef>

namespace ebook::toc_test {

void ResetLargestAllocation();
size_t LargestAllocation();

}  // namespace ebook::toc_test
