/*
 * Reads dynamic-linking facts out of an ELF64 file's bytes: the symbol versions it defines and
 * needs, the libraries it lists and the symbols it offers to others. Each public function asks
 * FindVersionSection for the first section of one type along with its string table, then walks
 * records whose names are offsets into that table. Fields are read through the checked Read, and a
 * record that does not read makes the function drop what it has gathered and return an empty
 * result.
 */
#include "runtime/elf_versions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

namespace ebook {

namespace {

constexpr uint32_t kVersionDefinitions = 0x6ffffffd;  // SHT_GNU_verdef
constexpr uint32_t kVersionNeeds = 0x6ffffffe;        // SHT_GNU_verneed
constexpr uint32_t kDynamic = 6;                      // SHT_DYNAMIC
constexpr uint32_t kDynamicSymbols = 11;              // SHT_DYNSYM
constexpr uint64_t kSymbolBytes = 24;
// libstdc++ exports a few thousand symbols; the bound only stops a damaged file's huge table.
constexpr uint64_t kMaxSymbols = uint64_t{1} << 20;
constexpr uint64_t kNeeded = 1;  // DT_NEEDED
constexpr size_t kSectionHeaderBytes = 64;
// A C library defines a few dozen versions; the bound only stops a loop in a damaged file.
constexpr uint32_t kMaxRecords = 4096;

// Reads a little-endian number, or gives nullopt when it does not fit in `bytes`. The last byte is
// taken first: 34 12 with width 2 becomes 0x12 and then 0x1234. Testing `at` before subtracting
// keeps the difference from wrapping.
std::optional<uint64_t> Read(std::string_view bytes, uint64_t at, int width) {
  if (at > bytes.size() || bytes.size() - at < static_cast<uint64_t>(width)) return std::nullopt;
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<uint64_t>(i)]);
  return value;
}

struct Section {
  std::string_view bytes;
  uint32_t link = 0;  // the string table's index
  uint32_t info = 0;  // the number of records
};

// The sections of the given type, and the string table each names.
struct VersionSection {
  // Also used for the dynamic section and the dynamic symbols, not just for version records. Both
  // views point into the file, which has to outlive them.
  std::string_view records;
  std::string_view strings;
  uint32_t count = 0;
};

std::optional<Section> SectionAt(std::string_view file, uint64_t table, uint64_t index) {
  const uint64_t header = table + index * kSectionHeaderBytes;
  const auto offset = Read(file, header + 24, 8);
  const auto size = Read(file, header + 32, 8);
  const auto link = Read(file, header + 40, 4);
  const auto info = Read(file, header + 44, 4);
  // A section is refused as a whole when its bytes leave the file, so the views handed out are
  // complete.
  if (!offset || !size || !link || !info || *offset > file.size() || file.size() - *offset < *size)
    return std::nullopt;
  return Section{file.substr(*offset, *size), static_cast<uint32_t>(*link),
                 static_cast<uint32_t>(*info)};
}

std::optional<VersionSection> FindVersionSection(std::string_view file, uint32_t type) {
  // The length test comes first, so the comparison and the two index reads stay inside the file.
  if (file.size() < 64 ||
      std::memcmp(file.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      file[4] != 2 || file[5] != 1)
    return std::nullopt;
  const auto table = Read(file, 40, 8);
  const auto entry = Read(file, 58, 2);
  const auto count = Read(file, 60, 2);
  // `entry` is an optional: a field that could not be read compares unequal to 64 and is refused
  // here as well.
  if (!table || entry != kSectionHeaderBytes || !count) return std::nullopt;
  for (uint64_t i = 0; i < *count; ++i) {
    const auto type_found = Read(file, *table + i * kSectionHeaderBytes + 4, 4);
    // Once a header lies past the file's end the later ones do too, so the search stops.
    if (!type_found) return std::nullopt;
    if (*type_found != type) continue;
    const auto records = SectionAt(file, *table, i);
    if (!records || records->link >= *count) return std::nullopt;
    const auto strings = SectionAt(file, *table, records->link);
    if (!strings) return std::nullopt;
    // The version sections keep their record count in `info`. The dynamic section does not, so its
    // count comes from its size at 16 bytes an entry: 480 bytes give 30. For dynamic symbols this
    // count has no such meaning, and ElfDefinedSymbols works out its own from the size.
    const uint32_t records_count =
        type == kDynamic
            ? static_cast<uint32_t>(std::min<uint64_t>(records->bytes.size() / 16, kMaxRecords))
            : std::min(records->info, kMaxRecords);
    return VersionSection{records->bytes, strings->bytes, records_count};
  }
  return std::nullopt;
}

std::optional<std::string> StringAt(std::string_view strings, uint64_t at) {
  if (at >= strings.size()) return std::nullopt;
  const size_t end = strings.find('\0', at);
  // A string without its NUL inside the table is refused and not cut at the table's end.
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(strings.substr(at, end - at));
}

}  // namespace

std::vector<std::string> ElfVersionDefinitions(std::string_view file) {
  const auto section = FindVersionSection(file, kVersionDefinitions);
  if (!section) return {};
  std::vector<std::string> names;
  uint64_t at = 0;
  for (uint32_t i = 0; i < section->count; ++i) {
    // `aux` and `next` are distances from the start of this record, not from the start of the
    // section: a record at 28 whose `next` is 28 leads to one at 56.
    const auto aux = Read(section->records, at + 12, 4);
    const auto next = Read(section->records, at + 16, 4);
    if (!aux || !next) return {};
    // The first auxiliary entry names the version; later ones name its parents.
    const auto name_offset = Read(section->records, at + *aux, 4);
    const auto name = name_offset ? StringAt(section->strings, *name_offset) : std::nullopt;
    if (!name) return {};
    names.push_back(*name);
    // A distance of 0 marks the last record. Without this stop the loop would read the same record
    // again until the count ran out.
    if (*next == 0) break;
    at += *next;
  }
  return names;
}

std::map<std::string, std::vector<std::string>> ElfVersionNeeds(std::string_view file) {
  const auto section = FindVersionSection(file, kVersionNeeds);
  if (!section) return {};
  std::map<std::string, std::vector<std::string>> needs;
  uint64_t at = 0;
  // Two chains are nested here: each outer record names a library, and its `aux` leads to an inner
  // chain with the versions wanted from it.
  for (uint32_t i = 0; i < section->count; ++i) {
    const auto count = Read(section->records, at + 2, 2);
    const auto file_name = Read(section->records, at + 4, 4);
    const auto aux = Read(section->records, at + 8, 4);
    const auto next = Read(section->records, at + 12, 4);
    if (!count || !file_name || !aux || !next) return {};
    const auto library = StringAt(section->strings, *file_name);
    if (!library) return {};
    // The entry is made even if no version follows, and a second record for the same library adds
    // to the same list.
    std::vector<std::string>& versions = needs[*library];
    uint64_t version_at = at + *aux;
    // The count field is two bytes wide and could say 65535, so the shared bound applies here too.
    for (uint64_t v = 0; v < std::min<uint64_t>(*count, kMaxRecords); ++v) {
      const auto name_offset = Read(section->records, version_at + 8, 4);
      const auto version_next = Read(section->records, version_at + 12, 4);
      if (!name_offset || !version_next) return {};
      const auto name = StringAt(section->strings, *name_offset);
      if (!name) return {};
      versions.push_back(*name);
      if (*version_next == 0) break;
      version_at += *version_next;
    }
    if (*next == 0) break;
    at += *next;
  }
  return needs;
}

std::vector<std::string> ElfNeededLibraries(std::string_view file) {
  const auto section = FindVersionSection(file, kDynamic);
  if (!section) return {};
  std::vector<std::string> needed;
  for (uint32_t i = 0; i < section->count; ++i) {
    // An entry is an 8-byte tag and an 8-byte value; for a needed library the value is the name's
    // offset in the string table.
    const auto tag = Read(section->records, uint64_t{i} * 16, 8);
    const auto value = Read(section->records, uint64_t{i} * 16 + 8, 8);
    if (!tag || !value) return {};
    if (*tag == 0) break;  // DT_NULL
    if (*tag != kNeeded) continue;
    const auto name = StringAt(section->strings, *value);
    if (!name) return {};
    needed.push_back(*name);
  }
  return needed;
}

std::vector<std::string_view> ElfDefinedSymbols(std::string_view file) {
  const auto section = FindVersionSection(file, kDynamicSymbols);
  if (!section) return {};
  const uint64_t count = std::min<uint64_t>(section->records.size() / kSymbolBytes, kMaxSymbols);
  // The linker's own markers of the file's layout, which some linkers leave out, name no
  // interface.
  static constexpr std::string_view kLinkerMarkers[] = {"__bss_start", "_edata", "_end", "_init",
                                                        "_fini"};
  std::vector<std::string_view> names;
  for (uint64_t i = 1; i < count; ++i) {  // the first symbol is the null one
    const uint64_t at = i * kSymbolBytes;
    const auto name = Read(section->records, at, 4);
    const auto info = Read(section->records, at + 4, 1);
    const auto other = Read(section->records, at + 5, 1);
    const auto index = Read(section->records, at + 6, 2);
    if (!name || !info || !other || !index) return {};
    // The binding is the upper half of the byte: 0x12, a global function, gives 1.
    const uint64_t binding = *info >> 4;
    const uint64_t visibility = *other & 3;
    // Index 0 means the symbol is only used here and defined elsewhere. Bindings 1 and 2 are
    // global and weak; visibilities 0 and 3 are default and protected, which leaves out internal
    // and hidden symbols.
    if (*index == 0 || (binding != 1 && binding != 2) || (visibility != 0 && visibility != 3))
      continue;
    if (*name >= section->strings.size()) return {};
    // The lookup is done here and not by StringAt because the result holds views into the file,
    // while StringAt returns a copy.
    const size_t end = section->strings.find('\0', *name);
    if (end == std::string_view::npos) return {};
    const std::string_view text = section->strings.substr(*name, end - *name);
    if (!text.empty() && std::find(std::begin(kLinkerMarkers), std::end(kLinkerMarkers), text) ==
                             std::end(kLinkerMarkers))
      names.push_back(text);
  }
  // Sorting has to come first, since unique drops only neighbouring duplicates. A library can list
  // one name several times, once for each version of the symbol.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace ebook
