#pragma once
// The licence texts a portable runtime carries: for every file copied from this system, the
// Debian copyright file of the package that owns it (asked of dpkg once for all files), and the
// project's own licence for the viewer and the launcher.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "ebook-build/runtime_files.h"

namespace ebook {

// path -> owning package (its architecture left off), from what `dpkg -S` prints: lines
// "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6"; a path owned by several packages takes the
// first. Diversion lines and anything else are passed over.
std::map<std::string, std::string> ParseDpkgOwners(std::string_view output);

// The spellings under which a package may have installed `path` on a system whose /lib, /bin
// and /sbin are links into /usr: the path itself first.
std::vector<std::string> PackagedSpellings(const std::string& path);

// Adds to `files` share/licenses/<package>/copyright for each package owning a file of `files`
// copied from this system (`doc_folder`/<package>/copyright), and the project's licence as
// share/licenses/ebook/copyright; files made from `own_programs` are the project's. A file whose
// owner cannot be found, or a package without its copyright file, is a warning about `book`.
// The list stays sorted by name.
void AddPackageLicences(std::vector<RuntimeFile>& files,
                        const std::vector<std::string>& own_programs, const std::string& book,
                        Diagnostics& diagnostics, const std::string& doc_folder = "/usr/share/doc");

}  // namespace ebook
