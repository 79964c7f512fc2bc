#pragma once
// Where the program's own ELF image ends inside its file. A book's archive is appended after it, so
// record lookups start there and can never take the program's bytes for a record.

#include <cstddef>
#include <string_view>

namespace ebook {

// The largest end of the ELF header, the program and section header tables, the sections that
// occupy file bytes and the loadable segments; clamped to the file's size. 0 when `file` is not
// ELF.
size_t ElfImageEnd(std::string_view file);

}  // namespace ebook
