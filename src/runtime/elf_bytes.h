#pragma once
// The little-endian fields of a 64-bit ELF file, read and written in place. The caller checks
// that a field lies inside the bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ebook::elf {

inline constexpr uint64_t kHeaderBytes = 64;

inline uint64_t Read(std::string_view bytes, uint64_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<uint64_t>(i)]);
  return value;
}

inline void Write(std::string& bytes, uint64_t at, int width, uint64_t value) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<uint64_t>(i)] = static_cast<char>(value >> (8 * i));
}

inline bool IsElf64LittleEndian(std::string_view file) {
  return file.size() >= kHeaderBytes &&
         std::memcmp(file.data(),
                     "\x7f"
                     "ELF",
                     4) == 0 &&
         file[4] == 2 && file[5] == 1;
}

}  // namespace ebook::elf
