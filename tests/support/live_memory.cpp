#include "live_memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};
}  // namespace

namespace ebook::testing_support {

void ResetPeakLiveBytes() {
  peak.store(live.load());
}
size_t LiveBytes() {
  return live.load();
}
size_t PeakLiveBytes() {
  return peak.load();
}

}  // namespace ebook::testing_support

// Replacing the plain forms is enough: the array and nothrow forms forward to them. Sizes are
// what the allocator handed out, so that a delete takes back exactly what its new counted.
void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}
