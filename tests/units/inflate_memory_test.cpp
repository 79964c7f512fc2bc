// What inflating one record holds at once: a hostile record is refused holding no more than the
// bound, and a large page costs its own size, a quarter more, and one copy, never a buffer
// doubled past it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "live_memory.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/zlib_inflate.h"

namespace ebook {
namespace {

using testing_support::LiveBytes;
using testing_support::PeakLiveBytes;
using testing_support::ResetPeakLiveBytes;

constexpr size_t kMiB = size_t{1} << 20;
// zlib's own state and the list of pieces.
constexpr size_t kSlack = kMiB / 2;

TEST(InflateMemory, AHostileRecordIsRefusedHoldingNoMoreThanTheBound) {
  const Bytes bomb = DeflateZlibStream(std::string(64 * kMiB, '\0'), 9);
  const size_t before = LiveBytes();
  ResetPeakLiveBytes();
  EXPECT_THROW(InflateZlibStream(bomb, 8 * kMiB), ERecordTooLarge);
  EXPECT_LE(PeakLiveBytes() - before, 8 * kMiB + kSlack);
  EXPECT_LE(LiveBytes(), before + kSlack);
}

TEST(InflateMemory, ALargePageCostsLittleMoreThanItsSizeAndOneCopy) {
  // Text that compresses well, as pages do, so the first guess falls far short.
  std::string content;
  std::mt19937 random(11);
  while (content.size() < 9 * kMiB) content += "word" + std::to_string(random() % 5000) + ' ';
  const Bytes stream = DeflateZlibStream(content);
  const size_t before = LiveBytes();
  ResetPeakLiveBytes();
  const Bytes inflated = InflateZlibStream(stream, 64 * kMiB);
  EXPECT_EQ(inflated, content);
  EXPECT_LE(PeakLiveBytes() - before, content.size() * 9 / 4 + kSlack);
  EXPECT_LE(inflated.capacity(), content.size() + kSlack);
}

// Threads that inflate hostile records at once (extraction on every core) hold one bound between
// them, not one each. Measured as the resident peak of a child process, since the inflater's
// large buffers are not taken through operator new.
TEST(InflateMemory, HostileRecordsOnManyThreadsHoldOneBoundAtATime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory resident (its quarantine), so the "
                  "resident peak says nothing here";
#endif
  constexpr size_t kBound = 48 * kMiB;
  constexpr int kThreads = 6;
  const Bytes bomb = DeflateZlibStream(std::string(4 * kBound, '\0'), 9);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    std::vector<std::thread> threads;
    int refused = 0;
    std::mutex counting;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        try {
          InflateZlibStream(bomb, kBound);
        } catch (const ERecordTooLarge&) {
          const std::lock_guard<std::mutex> lock(counting);
          ++refused;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const size_t grown = static_cast<size_t>(after.ru_maxrss - before.ru_maxrss) * 1024;
    // Two bounds of room: one record's content, its copies and the threads' own stacks.
    ::_exit(refused == kThreads && grown <= 2 * kBound ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the threads held more than one bound at once, or a bomb was not refused";
}

}  // namespace
}  // namespace ebook
