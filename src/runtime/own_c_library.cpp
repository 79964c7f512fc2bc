/*
 * Checks a machine's libraries against the symbol versions a runtime pack needs, and finds the
 * loader the pack carries. The needs travel as text, one soname and version a line, and are
 * grouped by soname before each library's file is read for the versions it defines.
 */
#include "runtime/own_c_library.h"

#include <algorithm>
#include <map>

#include "os/file_mapping.h"
#include "runtime/elf_versions.h"
#include "runtime/host_libraries.h"

namespace ebook {

std::string VersionNeedsText(const std::vector<VersionNeed>& needs) {
  std::string text;
  for (const VersionNeed& need : needs) text += need.soname + ' ' + need.version + '\n';
  return text;
}

std::vector<VersionNeed> CLibraryNeedsOf(const RuntimePack& pack) {
  const std::optional<std::string> text = RuntimeTextFile(pack, kCLibraryNeedsFile);
  std::vector<VersionNeed> needs;
  if (!text) return needs;
  for (size_t start = 0; start < text->size();) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    const size_t space = line.find(' ');
    // Needs text on both sides of the first blank: "libc.so.6 GLIBC_2.34" splits at 9. Other lines
    // are passed over.
    if (space != std::string::npos && space > 0 && space + 1 < line.size())
      needs.push_back({line.substr(0, space), line.substr(space + 1)});
    start = end + 1;
  }
  return needs;
}

std::optional<std::string> OwnLoaderOf(const RuntimePack& pack) {
  const std::string prefix = std::string(kOwnCLibraryFolder) + "/ld-";
  // The first match in manifest order wins; a further slash would mean a file in a subfolder.
  for (const RuntimeEntry& file : pack.manifest.files)
    if (file.name.rfind(prefix, 0) == 0 && file.name.find('/', prefix.size()) == std::string::npos)
      return file.name;
  return std::nullopt;
}

bool HostLibrariesHave(const std::vector<VersionNeed>& needs, const std::string& root,
                       uint16_t machine) {
  // Grouping lets each library be found and mapped once, however many versions are needed from it.
  // With no needs the answer is true.
  std::map<std::string, std::vector<std::string>> by_library;
  for (const VersionNeed& need : needs) by_library[need.soname].push_back(need.version);
  for (const auto& [soname, versions] : by_library) {
    const std::optional<std::string> path = FindLibrary(soname, root, machine);
    const auto library = path ? FileMapping::Map(*path) : nullptr;
    if (!library) return false;
    const std::vector<std::string> defined = ElfVersionDefinitions(library->bytes());
    for (const std::string& version : versions)
      if (std::find(defined.begin(), defined.end(), version) == defined.end()) return false;
  }
  return true;
}

}  // namespace ebook
