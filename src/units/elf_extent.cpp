#include "elf_extent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "os/elf_fields.h"

namespace ebook {
namespace {

// end := max(end, offset + size), ignoring sums that overflow.
void Extend(uint64_t& end, uint64_t offset, uint64_t size) {
  if (offset <= UINT64_MAX - size) end = std::max(end, offset + size);
}

constexpr uint32_t kSectionNoBits = 8;  // SHT_NOBITS: no bytes in the file

}  // namespace

size_t ElfImageEnd(std::string_view file) {
  if (file.size() < 16 || std::memcmp(file.data(),
                                      "\x7f"
                                      "ELF",
                                      4) != 0)
    return 0;
  const unsigned char elf_class = static_cast<unsigned char>(file[4]);
  const unsigned char data = static_cast<unsigned char>(file[5]);
  if ((elf_class != 1 && elf_class != 2) || (data != 1 && data != 2)) return 0;
  const bool wide = elf_class == 2;
  const elf::FieldReader in(file, data == 2);
  const unsigned word = wide ? 8 : 4;  // width of addresses and offsets

  uint64_t phoff = 0, shoff = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, ehsize = 0;
  const uint64_t after_entry = 24 + word;  // e_ident, e_type, e_machine, e_version, e_entry
  if (!in.read(after_entry, word, phoff) || !in.read(after_entry + word, word, shoff) ||
      !in.read(after_entry + 2 * word + 4, 2, ehsize) ||
      !in.read(after_entry + 2 * word + 6, 2, phentsize) ||
      !in.read(after_entry + 2 * word + 8, 2, phnum) ||
      !in.read(after_entry + 2 * word + 10, 2, shentsize) ||
      !in.read(after_entry + 2 * word + 12, 2, shnum)) {
    return file.size();  // an ELF header cut short: all of it is program
  }

  uint64_t end = ehsize;
  if (phnum > 0) Extend(end, phoff, phentsize * phnum);
  if (shnum > 0) Extend(end, shoff, shentsize * shnum);

  // Program headers: p_offset and p_filesz.
  const uint64_t ph_offset_field = wide ? 8 : 4;
  const uint64_t ph_filesz_field = wide ? 32 : 16;
  for (uint64_t i = 0; i < phnum && phentsize >= ph_filesz_field + word; ++i) {
    uint64_t offset = 0, size = 0;
    const uint64_t base = phoff + i * phentsize;
    if (!in.read(base + ph_offset_field, word, offset) ||
        !in.read(base + ph_filesz_field, word, size)) {
      break;
    }
    Extend(end, offset, size);
  }
  // Section headers: sh_type, sh_offset and sh_size.
  const uint64_t sh_offset_field = wide ? 24 : 16;
  for (uint64_t i = 0; i < shnum && shentsize >= sh_offset_field + 2 * word; ++i) {
    uint64_t type = 0, offset = 0, size = 0;
    const uint64_t base = shoff + i * shentsize;
    if (!in.read(base + 4, 4, type) || !in.read(base + sh_offset_field, word, offset) ||
        !in.read(base + sh_offset_field + word, word, size)) {
      break;
    }
    if (type != kSectionNoBits) Extend(end, offset, size);
  }
  return static_cast<size_t>(std::min<uint64_t>(end, file.size()));
}

}  // namespace ebook
