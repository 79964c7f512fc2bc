/*
 * Finds a section by name in an ELF64 image held in memory, and builds a copy of such an image
 * with one more section at its end. Both jobs start from ReadSectionTable, which checks that the
 * whole header table lies inside the file, so the unchecked elf::Read is then used on headers.
 * ElfSectionTableEnd goes by the file header alone and therefore still answers for a file that was
 * cut short.
 */
#include "runtime/elf_section.h"

#include <cstdint>
#include <cstring>

#include "os/elf_fields.h"
#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace {

using elf::IsElf64LittleEndian;
using elf::kHeaderBytes;
using elf::Read;
using elf::Write;

constexpr size_t kSectionHeaderBytes = 64;
constexpr uint32_t kProgramBits = 1;         // SHT_PROGBITS
constexpr uint32_t kStringTable = 3;         // SHT_STRTAB
constexpr uint16_t kFirstReserved = 0xff00;  // SHN_LORESERVE: numbering moves elsewhere

struct SectionTable {
  uint64_t offset = 0;
  uint16_t count = 0;
  uint16_t names = 0;  // index of the section-name string table
};

std::optional<SectionTable> ReadSectionTable(std::string_view file) {
  if (!IsElf64LittleEndian(file)) return std::nullopt;
  SectionTable table;
  table.offset = Read(file, 40, 8);
  table.count = static_cast<uint16_t>(Read(file, 60, 2));
  table.names = static_cast<uint16_t>(Read(file, 62, 2));
  // Dividing the bytes left avoids a product or sum that could wrap: with 200 bytes after the
  // offset there is room for 200 / 64 = 3 headers, so a count of 4 is refused. The offset is
  // compared first, which keeps the subtraction from going below zero.
  if (Read(file, 58, 2) != kSectionHeaderBytes || table.count == 0 ||
      table.count >= kFirstReserved || table.names >= table.count || table.offset > file.size() ||
      (file.size() - table.offset) / kSectionHeaderBytes < table.count)
    return std::nullopt;
  return table;
}

// A section's bytes, when they lie inside the file.
std::optional<std::string_view> SectionBytes(std::string_view file, size_t header) {
  const uint64_t offset = Read(file, header + 24, 8);
  const uint64_t size = Read(file, header + 32, 8);
  // The size is compared with what is left after the offset, since offset + size could wrap
  // around.
  if (offset > file.size() || size > file.size() - offset) return std::nullopt;
  return file.substr(offset, size);
}

// Rounds up to a multiple of `alignment`: 33 with 16 gives 48, and 48 stays 48.
size_t Align(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

std::optional<std::string_view> FindElfSection(std::string_view file, std::string_view name) {
  const auto table = ReadSectionTable(file);
  if (!table) return std::nullopt;
  const auto names = SectionBytes(file, table->offset + table->names * kSectionHeaderBytes);
  if (!names) return std::nullopt;
  for (uint16_t i = 0; i < table->count; ++i) {
    const size_t header = table->offset + i * kSectionHeaderBytes;
    const uint64_t name_at = Read(file, header, 4);
    if (name_at >= names->size()) continue;
    const std::string_view rest = names->substr(name_at);
    const size_t end = rest.find('\0');
    // The name must end inside the table and match as a whole, so a section whose name merely
    // begins with `name` is passed over.
    if (end == std::string_view::npos || rest.substr(0, end) != name) continue;
    // The first match decides: if its bytes run past the file's end the result is nullopt, and
    // later sections are not tried.
    return SectionBytes(file, header);
  }
  return std::nullopt;
}

uint64_t ElfSectionTableEnd(std::string_view file) {
  if (!IsElf64LittleEndian(file)) return 0;
  const uint64_t offset = Read(file, 40, 8);
  const uint64_t bytes = Read(file, 58, 2) * Read(file, 60, 2);
  // A sum that would overflow becomes UINT64_MAX, so a caller comparing it with the file's size
  // sees an end beyond the file and not a small wrapped number.
  return offset > UINT64_MAX - bytes ? UINT64_MAX : offset + bytes;
}

std::string AppendElfSection(std::string_view elf, std::string_view name,
                             std::string_view content) {
  const auto table = ReadSectionTable(elf);
  if (!table || table->count + 1 >= kFirstReserved)
    throw RuntimePackError("the launcher is not an ELF64 program whose sections can be extended");
  const size_t names_header = table->offset + table->names * kSectionHeaderBytes;
  const auto names = SectionBytes(elf, names_header);
  if (!names || Read(elf, names_header + 4, 4) != kStringTable)
    throw RuntimePackError("the launcher's section names cannot be read");

  // The old name table and section headers stay where they are, unused; the new ones follow
  // the content, so nothing that is loaded moves.
  std::string out(elf);
  out.resize(Align(out.size(), 16), '\0');
  const size_t content_at = out.size();
  out.append(content);
  const size_t names_at = out.size();
  // The old names are copied whole and the new one goes behind them, so the name offsets in the
  // existing headers stay valid.
  out.append(*names);
  const size_t name_offset = out.size() - names_at;
  out.append(name);
  out.push_back('\0');
  const size_t names_size = out.size() - names_at;
  out.resize(Align(out.size(), 8), '\0');
  const size_t headers_at = out.size();
  // The headers keep their order and the blank one comes last, so section indices stored elsewhere
  // in the file, the name table's among them, still hold.
  out.append(elf.substr(table->offset, table->count * kSectionHeaderBytes));
  out.append(kSectionHeaderBytes, '\0');

  const size_t moved_names = headers_at + table->names * kSectionHeaderBytes;
  Write(out, moved_names + 24, 8, names_at);
  Write(out, moved_names + 32, 8, names_size);
  const size_t added = headers_at + table->count * kSectionHeaderBytes;
  Write(out, added, 4, name_offset);
  Write(out, added + 4, 4, kProgramBits);
  Write(out, added + 24, 8, content_at);
  Write(out, added + 32, 8, content.size());
  Write(out, added + 48, 8, 1);  // byte-aligned
  // The file header is switched to the new table, which is the last thing in `out`;
  // ElfSectionTableEnd of the result is therefore its size.
  Write(out, 40, 8, headers_at);
  Write(out, 60, 2, table->count + 1u);
  return out;
}

}  // namespace ebook
