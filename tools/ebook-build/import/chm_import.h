#pragma once
// Import of compiled HTML help files (.chm), read with chmlib.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ebook-build/diagnostics.h"
#include "ebook-build/import/import_target.h"

namespace ebook {

// Whether the file begins as a compiled HTML help file does ("ITSF").
bool IsChmFile(const std::string& path);

// Why the file's headers do not hold together (a section or the directory's chunks reaching past
// the file's end, an unknown header), checked before chmlib reads the directory; none when they
// do.
std::optional<std::string> ChmHeaderProblem(std::string_view file);

// Every file of the help file under its own path; the #SYSTEM file gives title, default topic
// and the names of the contents (.hhc) and index (.hhk) sitemaps. The index becomes a page of its
// own, linked at the end of the contents. ms-its: and mk:@MSITStore: links in pages become
// relative links.
ImportedBook ImportChm(const std::string& path, ImportTarget& target, Diagnostics& diagnostics,
                       uint64_t max_file_bytes = uint64_t{256} << 20);

// The page's links into its own help file made relative to `page_path`.
Bytes RelativeHelpLinks(std::string_view html, std::string_view page_path);

}  // namespace ebook
