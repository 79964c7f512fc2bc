#pragma once
// The program interpreter (the dynamic loader) an ELF64 program names. A portable runtime's
// viewer and engine helper get room for a long interpreter path when the book is built, so that
// on a reader's machine with an older C library the launcher can name the runtime's own loader,
// whose path is known only when the runtime is unpacked. The program's loaded image is left as
// it is: the kernel reads the path from the file, the loader from the old place in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ebook {

// The kernel reads at most this many bytes of interpreter path (PATH_MAX).
inline constexpr uint64_t kInterpreterSpace = 4096;

struct InterpreterField {
  uint64_t offset = 0;  // in the file
  uint64_t size = 0;    // the bytes the kernel reads, the path's NUL included
  std::string path;
};

// The file's interpreter field; nullopt when `elf` is not an ELF64 program with one. `elf` may be
// only the file's first bytes: those that hold its header and program headers, and the path.
std::optional<InterpreterField> FindInterpreter(std::string_view elf);

// How many of the file's first bytes FindInterpreter needs to find the field (the headers), or 0
// when `header` (the first 64 bytes at least) is not an ELF64 file's.
uint64_t ProgramHeadersEnd(std::string_view header);

// `elf` with its interpreter field moved to kInterpreterSpace bytes appended at its end, holding
// the same path. Throws RuntimePackError when `elf` is not an ELF64 program with an interpreter.
std::string ReserveInterpreterSpace(std::string_view elf);

// The field's bytes naming `path`: the path, then NULs to `size`. Throws RuntimePackError when
// the path does not fit.
std::string InterpreterBytes(const std::string& path, uint64_t size);

}  // namespace ebook
