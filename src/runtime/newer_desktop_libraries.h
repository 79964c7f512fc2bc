#pragma once
// Libraries a portable runtime carries that the desktop's own graphics drivers load too (zstd,
// libxml2, libffi, glib, the X extension and xcb libraries, ...). Where the reader's machine has
// a newer build of one, the desktop's copy is loaded first (preloaded by its path), with the
// desktop's copies of what it needs that the runtime also carries, so that the desktop's driver
// stack never runs on older copies of its own dependencies. Decided at each start from file names
// and, where those name the same version, the symbols each file defines; nothing is loaded.

#include <cstdint>
#include <string>
#include <vector>

namespace ebook {

// The runtime's list: "<soname> <version>" a line, the version from its file's name
// ("libzstd.so.1 1.5.4" for libzstd.so.1.5.4), then " symbols" for a library whose file name
// keeps one number across releases (the X and xcb libraries: "libxcb-present.so.0 0.0.0 symbols").
inline constexpr char kDriverLibrariesFile[] = "driver-libraries.txt";
inline constexpr char kBySymbols[] = "symbols";

struct LibraryVersion {
  std::string soname;
  std::string version;
  // Under the same number, a desktop copy defining more symbols (all of the runtime copy's among
  // them) is a later release.
  bool by_symbols = false;
};

std::vector<LibraryVersion> ParseLibraryVersions(const std::string& text);
std::string LibraryVersionsText(const std::vector<LibraryVersion>& libraries);

// The version in a library file's name, "1.5.4" for "libzstd.so.1.5.4"; empty without one.
std::string VersionOfFileName(const std::string& file_name);

// <0, 0, >0 as `a` is older, the same or newer than `b`, number by number ("1.10" after "1.9").
int CompareVersions(const std::string& a, const std::string& b);

// The desktop's files to load first, in an order that lets each find what it needs: for each
// library of `carried` that the desktop (below `root`, "" on the reader's machine) has in a newer
// version (a greater number in its file's name, or, for a library listed `by_symbols`, the same
// number and more symbols defined than the runtime's copy, all of the copy's among them), its
// file, and the desktop's files of the
// libraries it needs that the runtime's folder `runtime_libraries` also holds. A library whose
// needs the desktop lacks is left to the runtime.
std::vector<std::string> NewerDesktopLibraries(const std::vector<LibraryVersion>& carried,
                                               const std::string& runtime_libraries,
                                               const std::string& root, uint16_t machine);

}  // namespace ebook
