/*
 * Works out which desktop library files to load ahead of the runtime's copies. A text list gives
 * the carried sonames and versions; for each one the desktop's file is found, its real file name
 * gives a version, and that is compared with the listed one, with a look at defined symbols where
 * equal numbers may hide a later release. A library that wins is added by a recursive walk over
 * its needs, which yields a complete ordered set or nothing. The set of sonames already taken
 * passes from one library to the next, so a soname is not added twice.
 */
#include "runtime/newer_desktop_libraries.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "os/file_mapping.h"
#include "runtime/elf_versions.h"
#include "runtime/host_libraries.h"

namespace ebook {

namespace {

// What a desktop library needs is followed this deep; libraries of drivers need few.
constexpr int kMaxDepth = 8;

// Follows links to the file whose name carries the full number, as libzstd.so.1 may lead to
// libzstd.so.1.5.4. An unresolved path gives an empty string, which ends up as an empty version
// and a skipped library.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string comes back.
std::string FileName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Adds the desktop's file of `soname` and those of what it needs that the runtime carries (needs
// first); false when the desktop lacks one of them.
bool AddWithNeeds(const std::string& soname, const std::string& runtime_libraries,
                  const std::string& root, uint16_t machine, int depth,
                  std::vector<std::string>& files, std::set<std::string>& seen) {
  // Marked before its needs are read, so libraries that need each other do not recurse without
  // end.
  if (!seen.insert(soname).second) return true;
  if (depth > kMaxDepth) return false;
  const std::optional<std::string> path = FindLibrary(soname, root, machine);
  const auto mapped = path ? FileMapping::Map(*path) : nullptr;
  if (!mapped) return false;
  std::vector<std::string> mine;
  for (const std::string& needed : ElfNeededLibraries(mapped->bytes())) {
    // A need with a slash is a path, not a soname to look up. One the runtime does not hold has no
    // older copy here to get in the way, so it is left out.
    if (needed.find('/') != std::string::npos ||
        ::access((runtime_libraries + "/" + needed).c_str(), F_OK) != 0)
      continue;
    // Needs go into the local list, so a failure halfway leaves the caller's list as it was.
    if (!AddWithNeeds(needed, runtime_libraries, root, machine, depth + 1, mine, seen))
      return false;
  }
  files.insert(files.end(), mine.begin(), mine.end());
  // The path was found below `root`; the result names it without that prefix, "/usr/lib/x.so" for
  // "/mnt/usr/lib/x.so" with root "/mnt".
  files.push_back(path->substr(root.size()));
  return true;
}

// Whether the file at `desktop` defines every symbol the file at `carried` defines, and more:
// a later release of a library whose file name keeps one number across releases (the X and
// xcb libraries: libxcb-present.so.0.0.0 in every libxcb).
bool DefinesMore(const std::string& desktop, const std::string& carried) {
  const auto desktop_file = FileMapping::Map(desktop);
  const auto carried_file = FileMapping::Map(carried);
  if (!desktop_file || !carried_file) return false;
  // The same build (the book made on a machine like the reader's) needs no reading.
  if (desktop_file->bytes() == carried_file->bytes()) return false;
  const std::vector<std::string_view> theirs = ElfDefinedSymbols(desktop_file->bytes());
  const std::vector<std::string_view> ours = ElfDefinedSymbols(carried_file->bytes());
  // std::includes relies on both lists being sorted. An empty list would be included in any other,
  // so it is ruled out first.
  return !ours.empty() && theirs.size() > ours.size() &&
         std::includes(theirs.begin(), theirs.end(), ours.begin(), ours.end());
}

}  // namespace

std::vector<LibraryVersion> ParseLibraryVersions(const std::string& text) {
  std::vector<LibraryVersion> libraries;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> words;
    // Running up to and including line.size() makes a trailing blank yield an empty last word: "a
    // b " has three words and is dropped below, as the third is not the keyword.
    for (size_t at = 0; at <= line.size();) {
      size_t blank = line.find(' ', at);
      if (blank == std::string::npos) blank = line.size();
      words.push_back(line.substr(at, blank - at));
      at = blank + 1;
    }
    const bool by_symbols = words.size() == 3 && words[2] == kBySymbols;
    // Malformed lines are passed over without an error. A slash is refused because the soname is
    // later joined to a folder's path.
    if ((words.size() != 2 && !by_symbols) || words[0].empty() || words[1].empty() ||
        line.find('/') != std::string::npos)
      continue;
    libraries.push_back({words[0], words[1], by_symbols});
  }
  return libraries;
}

std::string LibraryVersionsText(const std::vector<LibraryVersion>& libraries) {
  std::string text;
  for (const LibraryVersion& library : libraries) {
    text += library.soname + ' ' + library.version;
    if (library.by_symbols) text += std::string(" ") + kBySymbols;
    text += '\n';
  }
  return text;
}

std::string VersionOfFileName(const std::string& file_name) {
  const size_t so = file_name.find(".so.");
  if (so == std::string::npos) return "";
  const std::string version = file_name.substr(so + 4);
  const bool numbers = !version.empty() &&
                       version.find_first_not_of("0123456789.") == std::string::npos &&
                       version.front() != '.' && version.back() != '.';
  return numbers ? version : "";
}

// A number that one side lacks counts as 0, so "1.5" equals "1.5.0". For "1.10" and "1.9" the
// first numbers tie, then 10 against 9 gives 1.
int CompareVersions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    unsigned long long x = 0, y = 0;
    for (; i < a.size() && a[i] != '.'; ++i) x = x * 10 + static_cast<unsigned>(a[i] - '0');
    for (; j < b.size() && b[j] != '.'; ++j) y = y * 10 + static_cast<unsigned>(b[j] - '0');
    if (x != y) return x < y ? -1 : 1;
    if (i < a.size()) ++i;
    if (j < b.size()) ++j;
  }
  return 0;
}

std::vector<std::string> NewerDesktopLibraries(const std::vector<LibraryVersion>& carried,
                                               const std::string& runtime_libraries,
                                               const std::string& root, uint16_t machine) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const LibraryVersion& library : carried) {
    if (seen.count(library.soname) != 0) continue;
    const std::optional<std::string> path = FindLibrary(library.soname, root, machine);
    if (!path) continue;
    const std::string desktop = VersionOfFileName(FileName(RealPath(*path)));
    if (desktop.empty()) continue;
    const int order = CompareVersions(desktop, library.version);
    if (order < 0) continue;
    if (order == 0 &&
        (!library.by_symbols || !DefinesMore(*path, runtime_libraries + "/" + library.soname)))
      continue;
    std::vector<std::string> mine;
    // The walk marks sonames in a copy. Were it to fail with marks left in `seen`, a later library
    // would take those needs as already listed.
    std::set<std::string> seen_here = seen;
    if (!AddWithNeeds(library.soname, runtime_libraries, root, machine, 0, mine, seen_here))
      continue;
    seen = std::move(seen_here);
    files.insert(files.end(), mine.begin(), mine.end());
  }
  return files;
}

}  // namespace ebook
