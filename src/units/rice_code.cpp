#include "rice_code.h"

namespace ebook {

namespace {

class BitWriter {
 public:
  void put(bool bit) {
    if ((count_ & 7) == 0) bytes_.push_back('\0');
    if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ & 7)));
    ++count_;
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  uint64_t count_ = 0;
};

}  // namespace

std::string RiceEncode(const std::vector<uint32_t>& ascending, unsigned k) {
  BitWriter writer;
  uint64_t next = 0;
  for (const uint32_t value : ascending) {
    const uint64_t gap = value - next;
    for (uint64_t q = gap >> k; q > 0; --q) writer.put(false);
    writer.put(true);
    for (unsigned i = 0; i < k; ++i) writer.put(((gap >> i) & 1) != 0);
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
  unsigned best = 0;
  uint64_t fewest = RiceBits(ascending, 0);
  for (unsigned k = 1; k < 32; ++k) {
    const uint64_t bits = RiceBits(ascending, k);
    if (bits < fewest) {
      fewest = bits;
      best = k;
    }
  }
  return best;
}

}  // namespace ebook
