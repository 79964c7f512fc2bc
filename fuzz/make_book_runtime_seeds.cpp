// Writes small portable books into the folder it is given, the seeds of fuzz_book_runtime: a
// small program (the system's `true`) carrying a runtime of a few files, the lists the launcher
// reads among them, then a book's archive; and the same book cut short at a few places.
#include <cstdio>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/host_libraries.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime/own_c_library.h"
#include "runtime/runtime_licences.h"
#include "runtime/runtime_manifest.h"
#include "runtime/runtime_pack.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"
#include "units/archive_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <program> <seed folder>\n", argv[0]);
    return 2;
  }
  std::string program;
  if (!ebook::ReadWholeFile(argv[1], program)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ebook", std::string(3000, 'v')},
      {ebook::kDriverLibrariesFile, "libzstd.so.1 1.5.4\nlibxcb-present.so.0 0.0.0\n"},
      {std::string(ebook::kOwnCLibraryFolder) + "/ld-linux-x86-64.so.2", "loader"},
      {ebook::kCLibraryNeedsFile, "libc.so.6 GLIBC_2.34\nlibstdc++.so.6 GLIBCXX_3.4.30\n"},
      {ebook::kHostLibrariesFile, "libX11-xcb.so.1\nlibX11.so.6\nlibxcb.so.1\n"},
      {"lib/empty", ""},
      {ebook::LicenceFileNameOf(ebook::kProjectPackage), ebook::ProjectCopyrightFile()},
  };
  ebook::RuntimeManifest manifest;
  std::vector<std::string> pieces;
  for (const auto& [name, content] : files) {
    ebook::RuntimeEntry entry{name, name == "ebook", content.size(), {}};
    if (!content.empty()) {
      pieces.push_back(ebook::PackChunk(content));
      entry.chunks.push_back({content.size(), pieces.back().size(), ebook::Sha256Hex(content)});
    }
    manifest.files.push_back(std::move(entry));
  }
  ebook::Bytes book(
      ebook::AppendElfSection(program, ebook::kRuntimeSectionName,
                              ebook::WriteRuntimePack(ebook::WriteManifest(manifest), pieces)));
  ebook::AppendRecord(book, "INDEX.HTM", "<html><body>page</body></html>");
  ebook::AppendRecord(book, "XSE1.KUVE", "[cSettings]\nhome=INDEX.HTM\n");
  const std::string folder = argv[2];
  bool written = ebook::WriteWholeFile(folder + "/whole-book", book);
  for (const size_t cut : {book.size() / 3, book.size() / 2, book.size() - 7})
    written = ebook::WriteWholeFile(folder + "/cut-" + std::to_string(cut), book.substr(0, cut)) &&
              written;
  return written ? 0 : 1;
}
