// What inflating one record holds at once: a hostile record is refused holding no more than the
// bound, and a large page costs its own size, a quarter more, and one copy, never a buffer
// doubled past it.
#include <gtest/gtest.h>

#include <random>
#include <string>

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

}  // namespace
}  // namespace ebook
