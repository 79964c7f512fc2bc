#pragma once
// What ldd says a program or library needs: one line per object the loader would map.

#include <string>
#include <string_view>
#include <vector>

namespace ebook {

struct NeededLibrary {
  enum class Kind {
    kLibrary,      // "libQt6Core.so.6 => /usr/lib/.../libQt6Core.so.6 (0x...)"
    kInterpreter,  // "/lib64/ld-linux-x86-64.so.2 (0x...)": the dynamic loader itself
    kVirtual,      // "linux-vdso.so.1 (0x...)": given by the kernel, no file
  };
  Kind kind = Kind::kLibrary;
  std::string name;  // the name the loader asks for (the interpreter's: its path)
  std::string path;  // where it was found; empty for a virtual one
};

// Reads ldd's output for `file`. A library "not found" is an error naming it and `file`, and so
// is a line of no form ldd writes. A statically linked file needs nothing.
std::vector<NeededLibrary> ParseLddOutput(std::string_view output, const std::string& file);

}  // namespace ebook
