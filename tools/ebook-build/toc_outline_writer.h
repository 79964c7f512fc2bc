#pragma once
// The contents tree written back as the author's outline (toc.txt), the inverse of toc_outline.h:
// two blanks of indentation per level, "caption | page" or a bare caption for a heading.

#include <string>
#include <vector>

#include "controls/toc_stream.h"
#include "ebook-build/toc_outline.h"
#include "units/byte_text.h"

namespace ebook {

struct WrittenOutline {
  Bytes text;
  // What the outline cannot say as the tree holds it (a caption that the parser would trim or
  // take for a comment, a node deeper than an outline may nest), one text per node.
  std::vector<std::string> problems;
};

// Walks the tree without recursion: a stream may nest as deep as its length allows. Nodes deeper
// than an outline may go are left out, with a problem for the first of each subtree.
WrittenOutline TocTreeToOutline(const TocTree& tree);

}  // namespace ebook

namespace ebook {

// A caption taken from a page or a source's contents, made one an outline line can carry: blanks
// collapsed, at most 255 bytes (cut before a UTF-8 sequence), a word joiner (invisible) before a
// leading "#", which the outline would take for a comment. Empty stays empty.
Bytes FitOutlineCaption(std::string_view text);

// The outline text of entries in outline order (as OutlineToTocTree takes them).
Bytes OutlineText(const std::vector<OutlineEntry>& entries);

}  // namespace ebook
