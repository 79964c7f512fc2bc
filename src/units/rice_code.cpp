/*
 * Packs an ascending list of distinct numbers into Rice codes and finds the parameter that makes
 * them short. BestRiceParameter compares sizes from RiceBits, which counts without writing, while
 * RiceEncode sends each gap through BitWriter. Both must derive the gaps alike, or the chosen `k`
 * no longer fits the bytes written.
 */
#include "rice_code.h"

#include <algorithm>
#include <bit>

namespace ebook {

namespace {

class BitWriter {
 public:
  void put(bool bit) { put_bits(bit ? 1 : 0, 1); }
  // The low `count` (at most 32) bits of `bits`, lowest first.
  void put_bits(uint64_t bits, unsigned count) {
    // Fewer than 8 bits are pending here, so 32 more fit the word. A set bit above `count` would
    // spoil the bits that follow.
    word_ |= bits << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      bytes_.push_back(static_cast<char>(word_ & 0xFF));
      word_ >>= 8;
      filled_ -= 8;
    }
  }
  void put_zeros(uint64_t count) {
    for (; count >= 32; count -= 32) put_bits(0, 32);
    put_bits(0, static_cast<unsigned>(count));
  }
  std::string take() {
    if (filled_ > 0) bytes_.push_back(static_cast<char>(word_ & 0xFF));
    filled_ = 0;
    word_ = 0;
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  uint64_t word_ = 0;
  unsigned filled_ = 0;
};

}  // namespace

std::string RiceEncode(const std::vector<uint32_t>& ascending, unsigned k) {
  BitWriter writer;
  uint64_t next = 0;
  for (const uint32_t value : ascending) {
    // For 3, 4, 10 with k = 1 the gaps are 3, 0, 5 and take 3 + 2 + 4 bits, padded to two bytes. A
    // duplicate would wrap the gap to a huge number.
    const uint64_t gap = value - next;
    writer.put_zeros(gap >> k);
    writer.put(true);
    writer.put_bits(gap & ((uint64_t{1} << k) - 1), k);
    next = uint64_t{value} + 1;
  }
  return writer.take();
}

uint64_t RiceBits(const std::vector<uint32_t>& ascending, unsigned k) {
  uint64_t bits = 0;
  uint64_t next = 0;
  for (const uint32_t value : ascending) {
    bits += ((value - next) >> k) + 1 + k;
    next = uint64_t{value} + 1;
  }
  return bits;
}

unsigned BestRiceParameter(const std::vector<uint32_t>& ascending) {
  if (ascending.empty()) return 0;
  // The best parameter for gaps of a geometric spread lies near the logarithm of their mean: only
  // its neighbours are tried.
  const uint64_t mean = (uint64_t{ascending.back()} + 1) / ascending.size();
  const unsigned near = mean <= 1 ? 0 : static_cast<unsigned>(std::bit_width(mean) - 1);
  const unsigned from = near < 2 ? 0 : near - 2;
  const unsigned to = std::min(31u, near + 2);
  unsigned best = from;
  uint64_t fewest = RiceBits(ascending, from);
  for (unsigned k = from + 1; k <= to; ++k) {
    const uint64_t bits = RiceBits(ascending, k);
    // On a tie the smaller `k` stays.
    if (bits < fewest) {
      fewest = bits;
      best = k;
    }
  }
  return best;
}

}  // namespace ebook
