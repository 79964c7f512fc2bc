#pragma once
// The fields of an ELF file, read and written in place: the unchecked little-endian forms for a
// 64-bit file whose caller has checked that a field lies inside the bytes, and a checked reader of
// either byte order for a file of any class.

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

// Reads fields of either byte order with every offset checked against the file's end.
class FieldReader {
 public:
  FieldReader(std::string_view file, bool big_endian) : file_(file), big_(big_endian) {}

  // False, leaving `value` as it may be, when the field runs past the file's end.
  bool read(uint64_t offset, unsigned width, uint64_t& value) const {
    if (offset > file_.size() || file_.size() - offset < width) return false;
    value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const uint64_t byte = static_cast<unsigned char>(file_[offset + (big_ ? i : width - 1 - i)]);
      value = (value << 8) | byte;
    }
    return true;
  }

 private:
  std::string_view file_;
  bool big_;
};

inline bool IsElf64LittleEndian(std::string_view file) {
  return file.size() >= kHeaderBytes &&
         std::memcmp(file.data(),
                     "\x7f"
                     "ELF",
                     4) == 0 &&
         file[4] == 2 && file[5] == 1;
}

}  // namespace ebook::elf
