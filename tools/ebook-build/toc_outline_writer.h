#pragma once
// The contents tree written back as the author's outline (toc.txt), the inverse of toc_outline.h:
// two blanks of indentation per level, "caption | page" or a bare caption for a heading.

#include <string>
#include <vector>

#include "controls/toc_stream.h"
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
