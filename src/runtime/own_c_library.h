#pragma once
// A portable runtime carries the build machine's C library, loader and compiler run-time (with
// the font libraries the runtime's harfbuzz needs at their build machine's versions) in a folder
// of their own. They are used only on a reader's machine whose C library lacks a symbol version
// the runtime needs: there the viewer and the engine's helper run on the runtime's loader, with
// that folder first in their library path. Elsewhere the reader's own C library runs them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime_pack.h"

namespace ebook {

// The folder of the runtime that holds them.
inline constexpr char kOwnCLibraryFolder[] = "glibc";
// The symbol versions the runtime's files need from the libraries of that folder, one a line:
// "libc.so.6 GLIBC_2.34".
inline constexpr char kCLibraryNeedsFile[] = "glibc-versions.txt";

struct VersionNeed {
  std::string soname;
  std::string version;
  bool operator<(const VersionNeed& other) const {
    return soname != other.soname ? soname < other.soname : version < other.version;
  }
};

// The lines of kCLibraryNeedsFile.
std::string VersionNeedsText(const std::vector<VersionNeed>& needs);

// The needs `pack` lists in kCLibraryNeedsFile; none when it has no such file. Throws
// DamagedBookError when that file does not unpack to its hash.
std::vector<VersionNeed> CLibraryNeedsOf(const RuntimePack& pack);

// The runtime's own loader, "glibc/ld-linux-x86-64.so.2"; nullopt when it carries none.
std::optional<std::string> OwnLoaderOf(const RuntimePack& pack);

// Whether each library of `needs` that a program of `machine` would load under `root` ("" on the
// reader's machine) defines the versions needed from it; read from their files, never loaded.
// False when one is missing.
bool HostLibrariesHave(const std::vector<VersionNeed>& needs, const std::string& root,
                       uint16_t machine);

}  // namespace ebook
