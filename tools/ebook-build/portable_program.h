#pragma once
// The program part of a portable book: the launcher with the viewer's whole runtime packed into
// a section of its own (runtime/runtime_pack.h). The book's archive follows it as it follows the
// viewer in a lean book.

#include <string>

#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

// The launcher that goes in front of portable books: beside the viewer.
std::string LauncherBesideViewer(const std::string& viewer);

struct PortableSummary {
  size_t files = 0;
  uint64_t raw_bytes = 0;
  uint64_t packed_bytes = 0;
  size_t pieces = 0;
  size_t pieces_from_cache = 0;
  std::string hash;
};

// Packing costs about a second of one core per megabyte, so packed pieces are kept, by the hash
// of their bytes, in $XDG_CACHE_HOME/ebook-build/pieces (else ~/.cache/...); a later build of a
// book with the same runtime takes them from there. Empty: no cache.
std::string PackedPieceCacheFolder();

// The launcher at `launcher` carrying the runtime of the viewer at `viewer`. False, with the
// reason in `diagnostics`, when the runtime cannot be gathered or packed.
bool MakePortableProgram(const std::string& viewer, const std::string& launcher,
                         const std::string& piece_cache, Bytes& program, PortableSummary& summary,
                         Diagnostics& diagnostics);

}  // namespace ebook
