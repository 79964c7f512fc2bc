/*
 * Finds, enlarges and formats the field of an ELF64 file that names its dynamic loader. The
 * program headers are bounds-checked first, then searched for the interpreter entry, and the file
 * range that entry gives is checked before the path is read. Enlarging points the entry at new
 * space at the end of the file, which can later hold another path of up to 4095 bytes.
 */
#include "runtime/program_interpreter.h"

#include <cstring>

#include "os/elf_fields.h"
#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace {

using elf::IsElf64LittleEndian;
using elf::kHeaderBytes;
using elf::Read;
using elf::Write;

constexpr uint32_t kInterpreterSegment = 3;  // PT_INTERP
constexpr uint64_t kProgramHeaderBytes = 56;

// Where the interpreter's program header is; 0 when there is none in `elf`.
uint64_t InterpreterHeader(std::string_view elf) {
  // A header's offset is at least kHeaderBytes, so 0 is free to mean that there is none.
  const uint64_t end = ProgramHeadersEnd(elf);
  if (end == 0 || end > elf.size()) return 0;
  const uint64_t table = Read(elf, 32, 8);
  const uint64_t count = Read(elf, 56, 2);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t header = table + i * kProgramHeaderBytes;
    if (Read(elf, header, 4) == kInterpreterSegment) return header;
  }
  return 0;
}

}  // namespace

uint64_t ProgramHeadersEnd(std::string_view header) {
  if (!IsElf64LittleEndian(header) || Read(header, 54, 2) != kProgramHeaderBytes) return 0;
  const uint64_t table = Read(header, 32, 8);
  const uint64_t count = Read(header, 56, 2);
  // e_phnum is 16 bits, so the product cannot overflow; an offset past any file is refused.
  if (table < kHeaderBytes || table > (uint64_t{1} << 40)) return 0;
  return table + count * kProgramHeaderBytes;
}

std::optional<InterpreterField> FindInterpreter(std::string_view elf) {
  const uint64_t header = InterpreterHeader(elf);
  if (header == 0) return std::nullopt;
  InterpreterField field;
  field.offset = Read(elf, header + 8, 8);
  field.size = Read(elf, header + 32, 8);
  // The size is compared with what remains after the offset, since offset + size could overflow.
  // Two bytes are the least that hold a path and its NUL.
  if (field.size < 2 || field.size > kInterpreterSpace || field.offset > elf.size() ||
      elf.size() - field.offset < field.size)
    return std::nullopt;
  const std::string_view bytes = elf.substr(field.offset, field.size);
  const size_t end = bytes.find('\0');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  field.path = std::string(bytes.substr(0, end));
  return field;
}

std::string ReserveInterpreterSpace(std::string_view elf) {
  const uint64_t header = InterpreterHeader(elf);
  const auto field = FindInterpreter(elf);
  if (header == 0 || !field)
    throw RuntimePackError("not an ELF64 program that names its interpreter");
  std::string reserved(elf);
  // Done before the append, while size() is still where the new bytes will begin: a file of 10000
  // bytes gets offset 10000 and size 4096, and ends at 14096.
  Write(reserved, header + 8, 8, reserved.size());
  Write(reserved, header + 32, 8, kInterpreterSpace);
  reserved += InterpreterBytes(field->path, kInterpreterSpace);
  return reserved;
}

std::string InterpreterBytes(const std::string& path, uint64_t size) {
  // A path as long as the field is refused too, since its NUL needs a byte.
  if (path.empty() || path.find('\0') != std::string::npos || path.size() >= size)
    throw RuntimePackError("the interpreter path " + path + " does not fit in the " +
                           std::to_string(size) + " bytes the program has for it");
  std::string bytes = path;
  bytes.resize(size, '\0');
  return bytes;
}

}  // namespace ebook
