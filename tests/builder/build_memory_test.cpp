// A build holds a bounded part of its book, not the whole: the heap's peak during a build of a
// folder many times the bound stays near the bound. Its own program, since it counts every
// allocation of the process (operator new; what zlib allocates for itself is not counted, and is
// the same for any folder).
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "builder_test_support.h"
#include "ebook-build/book_build.h"

namespace {

std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

void* Counted(void* block) {
  if (block == nullptr) return nullptr;
  const int64_t now = live_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                      static_cast<int64_t>(malloc_usable_size(block));
  int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

void Uncounted(void* block) {
  if (block == nullptr) return;
  live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) {
  if (void* block = Counted(std::malloc(size == 0 ? 1 : size))) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(size == 0 ? 1 : size));
}
void operator delete(void* block) noexcept {
  Uncounted(block);
}
void operator delete[](void* block) noexcept {
  Uncounted(block);
}
void operator delete(void* block, size_t) noexcept {
  Uncounted(block);
}
void operator delete[](void* block, size_t) noexcept {
  Uncounted(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Uncounted(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Uncounted(block);
}

namespace ebook {
namespace {

using testing_support::TempFolder;

// Pages that deflate about 3 to 1, each different.
Bytes Page(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"<p>", "reader ", "opens ", "a ",      "page ",
                                       "of ", "book ",   "and ",   "links\n", "</p>"};
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    out += kWords[(seed >> 24) % 10];
    out += std::to_string(seed % 1000);
  }
  out.resize(size);
  return out;
}

TEST(BuildMemory, StaysNearItsBoundForAFolderManyTimesLarger) {
  constexpr size_t kPages = 256;
  constexpr size_t kPageBytes = 64 << 10;  // 16 MB of pages in all
  constexpr size_t kBudget = 1 << 20;
  TempFolder folder;
  testing_support::WriteFile(
      folder / "book/book.ini",
      "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=P0.HTM\r\n");
  for (size_t i = 0; i < kPages; ++i) {
    testing_support::WriteFile(folder / ("book/P" + std::to_string(i) + ".HTM"),
                               Page(kPageBytes, static_cast<uint32_t>(i)));
  }
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  BuildWork work;
  work.threads = 4;
  work.budget = kBudget;
  Diagnostics diagnostics;
  const int64_t before = live_bytes.load();
  peak_bytes = before;
  ASSERT_TRUE(
      BuildBook({folder / "book", folder / "out.book", folder / "viewer"}, diagnostics, work));
  const int64_t growth = peak_bytes.load() - before;
  EXPECT_EQ(diagnostics.all().size(), 0u);
  // Content in flight (the budget), what its deflating makes of it, and the book's list of pages;
  // holding the pages, the archive or the book whole would take 16 MB and more.
  EXPECT_LT(growth, int64_t{4} * kBudget) << "peak heap growth " << growth << " bytes";
  EXPECT_GT(std::filesystem::file_size(folder / "out.book"), kPages * kPageBytes / 10)
      << "the pages are in the book";
}

}  // namespace
}  // namespace ebook
