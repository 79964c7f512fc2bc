#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> largest{0};
}

namespace ebook::toc_test {

void ResetLargestAllocation() {
  largest.store(0);
}
size_t LargestAllocation() {
  return largest.load();
}

}  // namespace ebook::toc_test

// Replacing the plain forms is enough: the array and nothrow forms forward to them.
void* operator new(size_t size) {
  size_t seen = largest.load();
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
