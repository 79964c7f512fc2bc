#pragma once
// Rice codes of ascending lists of numbers: each gap to the previous number (less one) as a
// quotient in unary and `k` low bits, bits taken from the low end of each byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The bits of an ascending list of distinct numbers, padded with zero bits to whole bytes.
std::string RiceEncode(const std::vector<uint32_t>& ascending, unsigned k);

// The size in bits that RiceEncode would make, for choosing `k`.
uint64_t RiceBits(const std::vector<uint32_t>& ascending, unsigned k);

// The `k` (0 to 31) that gives the fewest bits.
unsigned BestRiceParameter(const std::vector<uint32_t>& ascending);

// Calls `each` with the `count` numbers coded in `bits`. False, maybe after some calls, when the
// bits do not hold exactly that many numbers, all below `limit`, ending in zero padding.
template <typename Each>
bool RiceDecode(std::string_view bits, uint32_t count, unsigned k, uint32_t limit, Each&& each);

namespace rice_detail {

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  uint64_t bits_left() const { return uint64_t{bytes_.size()} * 8 - position_; }
  bool bit() {
    const bool set = (static_cast<unsigned char>(bytes_[position_ >> 3]) >> (position_ & 7)) & 1;
    ++position_;
    return set;
  }
  uint32_t bits(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) value |= uint32_t{bit()} << i;
    return value;
  }

 private:
  std::string_view bytes_;
  uint64_t position_ = 0;
};

}  // namespace rice_detail

template <typename Each>
bool RiceDecode(std::string_view bits, uint32_t count, unsigned k, uint32_t limit, Each&& each) {
  if (k > 31) return false;
  rice_detail::BitReader reader(bits);
  uint64_t next = 0;  // the smallest number the next one may be
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t quotient = 0;
    for (;;) {
      if (reader.bits_left() == 0) return false;
      if (reader.bit()) break;
      // No gap reaches past the limit, so neither does its quotient.
      if (++quotient > (uint64_t{limit} >> k)) return false;
    }
    if (reader.bits_left() < k) return false;
    const uint64_t value = next + ((quotient << k) | reader.bits(k));
    if (value >= limit) return false;
    each(static_cast<uint32_t>(value));
    next = value + 1;
  }
  if (reader.bits_left() >= 8) return false;
  while (reader.bits_left() > 0)
    if (reader.bit()) return false;
  return true;
}

}  // namespace ebook
