// Arbitrary files read as a portable book's launcher reads its own: the runtime's section, its
// manifest and pieces, the lists read before anything is unpacked, and the archive's ends. Each
// either reads, with every piece inside the file, or raises the damaged-book or pack error; the
// ELF readers the launcher uses on the desktop's libraries stay inside the bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/elf_versions.h"
#include "runtime/host_libraries.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime/own_c_library.h"
#include "runtime/pack_check.h"
#include "runtime/runtime_licences.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"

namespace {

using ebook::fuzz::Check;

bool Inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.size() <= whole.size() &&
         static_cast<size_t>(part.data() - whole.data()) <= whole.size() - part.size();
}

void ReadTheRuntime(std::string_view book) {
  const ebook::RuntimePack pack = ebook::ReadBookRuntime(book);
  Check(Inside(pack.manifest_text, book));
  Check(pack.pieces.size() == pack.manifest.files.size());
  for (size_t i = 0; i < pack.pieces.size(); ++i) {
    const ebook::RuntimeEntry& file = pack.manifest.files[i];
    Check(pack.pieces[i].size() == file.chunks.size());
    uint64_t raw = 0;
    for (size_t c = 0; c < file.chunks.size(); ++c) {
      Check(Inside(pack.pieces[i][c], book));
      Check(pack.pieces[i][c].size() == file.chunks[c].packed_size);
      raw += file.chunks[c].raw_size;
    }
    Check(raw == file.size);
  }
  ebook::HostLibrariesOf(pack);
  ebook::CLibraryNeedsOf(pack);
  ebook::OwnLoaderOf(pack);
  if (const auto text = ebook::RuntimeTextFile(pack, ebook::kDriverLibrariesFile))
    ebook::ParseLibraryVersions(*text);
  for (const ebook::RuntimeEntry& file : pack.manifest.files)
    if (ebook::LicencePackageOf(file.name))
      if (const auto text = ebook::RuntimeTextFile(pack, file.name, 1 << 20))
        ebook::LicenceNames(*text);
  ebook::RuntimePackProblem(pack);
  ebook::CheckArchiveEnds(book, ebook::ElfSectionTableEnd(book));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view book(reinterpret_cast<const char*>(bytes), size);
  try {
    ReadTheRuntime(book);
  } catch (const ebook::DamagedBookError&) {
  } catch (const ebook::RuntimePackError&) {
  }
  if (const auto section = ebook::FindElfSection(book, ebook::kRuntimeSectionName))
    Check(Inside(*section, book));
  ebook::ElfVersionDefinitions(book);
  ebook::ElfVersionNeeds(book);
  ebook::ElfNeededLibraries(book);
  ebook::ElfDefinedSymbols(book);
  ebook::ElfMachine(book);
  return 0;
}
