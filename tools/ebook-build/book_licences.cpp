/*
 * Prints the licences of the software a book carries, one line for each licence text, with the
 * package and its licence names parted by a tab. A book without a runtime section gets the
 * project's own licence and a note instead.
 */
#include "ebook-build/book_commands.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/host_libraries.h"
#include "runtime/runtime_licences.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace {

// The largest copyright files of Debian (Chromium's, Qt's) are a few hundred kilobytes.
constexpr uint64_t kMaxCopyrightBytes = uint64_t{16} << 20;

}  // namespace

bool ListLicences(const std::string& book, std::ostream& out, Diagnostics& diagnostics) {
  std::optional<ArchiveImage> loaded = LoadBookImage(book, diagnostics);
  if (!loaded) return false;
  const ArchiveImage& image = *loaded;
  // Only the part before the records is searched, as the section belongs to the program in front
  // of them.
  const auto section =
      FindElfSection(image.bytes().substr(0, image.region_begin()), kRuntimeSectionName);
  if (!section) {
    out << kProjectPackage << "\tMIT\n"
        << book
        << ": a lean book; the libraries it runs on (Qt, Qt WebEngine and the rest) are the "
           "reader's system's own, under their own licences\n";
    return true;
  }
  try {
    const RuntimePack pack = ReadRuntimePack(*section);
    size_t count = 0;
    for (const RuntimeEntry& file : pack.manifest.files) {
      const std::optional<std::string> package = LicencePackageOf(file.name);
      // Files of the runtime that are no licence text have no package here and are passed over
      // uncounted.
      if (!package) continue;
      ++count;
      const std::optional<std::string> text = RuntimeTextFile(pack, file.name, kMaxCopyrightBytes);
      out << *package << '\t' << (text ? LicenceNames(*text) : std::string("see copyright"))
          << '\n';
    }
    if (count == 0)
      diagnostics.warning(book,
                          "the book's runtime carries no licence texts (built by an older "
                          "ebook-build?)");
    return true;
  } catch (const RuntimePackError& error) {
    diagnostics.error(book, std::string("the book's runtime cannot be read: ") + error.what());
  } catch (const DamagedBookError& error) {
    diagnostics.error(book, std::string("the book's runtime is damaged: ") + error.what());
  }
  // Reached only after a caught error; lines printed before it stay in the output.
  return false;
}

}  // namespace ebook
