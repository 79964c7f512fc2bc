#pragma once
// The symbol versions an ELF64 little-endian file defines (a C library: "GLIBC_2.36") and those it
// needs from each library it links, read from its section headers without loading it. Every
// read is checked against the file's end; a file that is not ELF64, or whose version records do
// not read, has none.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The version names the file defines (its own soname's entry included), in file order.
std::vector<std::string> ElfVersionDefinitions(std::string_view file);

// soname -> the version names the file needs from that library.
std::map<std::string, std::vector<std::string>> ElfVersionNeeds(std::string_view file);

// The sonames the file names as needed (DT_NEEDED), in file order.
std::vector<std::string> ElfNeededLibraries(std::string_view file);

// The names of the symbols the file defines for others (its dynamic symbols that are defined,
// global or weak, of default or protected visibility), sorted, each once, without the linker's
// markers (_end, _edata, ...); views into `file`.
std::vector<std::string_view> ElfDefinedSymbols(std::string_view file);

}  // namespace ebook
