#pragma once
// The author's outline of the table of contents (toc.txt): one entry per line, nesting given by
// indentation, "caption | page" or a bare caption for a heading that opens no page. Lines whose
// first non-blank character is "#" are comments; blank lines are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "controls/toc_stream.h"
#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

// Deeper outlines are refused: no book needs them, and the tree's readers walk them level by level.
inline constexpr int kMaxOutlineDepth = 100;

struct OutlineEntry {
  Bytes caption;
  Bytes page;     // as the author typed it; empty for a heading
  int depth = 0;  // 0 for a top-level entry
  int line = 0;
};

// The entries in outline order (each one after its parent). Problems are reported against `path`;
// an outline of more than kMaxTocNodes entries is refused at the first entry past the bound.
std::vector<OutlineEntry> ParseTocOutline(std::string_view text, const std::string& path,
                                          Diagnostics& diagnostics);

// The tree the viewer loads: Level 0 at the top and the depth below, ImageIndex 0, StateIndex -1,
// SelectedIndex 0, and the 512-byte node data of caption and page. Entries must be as parsed.
TocTree OutlineToTocTree(const std::vector<OutlineEntry>& entries);

}  // namespace ebook
