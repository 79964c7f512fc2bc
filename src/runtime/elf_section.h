#pragma once
// A named section added to, and found in, an ELF64 little-endian file. The section is not loaded
// (no flags, no address): it is data the program reads from its own file. Its bytes lie inside
// the ELF image, so whatever is appended after the image (a book's archive) stays after it.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

// `elf` with the section appended; throws RuntimePackError when `elf` is not an ELF64 file
// whose section headers can be extended.
std::string AppendElfSection(std::string_view elf, std::string_view name, std::string_view content);

// The content of the first section called `name`, checked against the file's end; nullopt when
// the file is not ELF64 or has no such section.
std::optional<std::string_view> FindElfSection(std::string_view file, std::string_view name);

// Where the section header table that the ELF64 file's header names ends, which may lie past the
// file's end when the file was cut short; 0 when the file is not ELF64. In a file made by
// AppendElfSection nothing of the image lies after it.
uint64_t ElfSectionTableEnd(std::string_view file);

}  // namespace ebook
