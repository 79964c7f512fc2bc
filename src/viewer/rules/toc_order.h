#pragma once
// The order in which Back, Next and the automatic advance step through the table of contents:
// depth-first pre-order over all nodes, expanded or not.

#include "controls/toc_stream.h"

namespace ebook {

// N's first child; else its next sibling; else the next sibling of its nearest ancestor that has
// one; else none.
const TocNode* NextInPreOrder(const TocTree& tree, const TocNode& node);

// The last node of the subtree of N's previous sibling; else N's parent; none for the first
// top-level node.
const TocNode* PreviousInPreOrder(const TocTree& tree, const TocNode& node);

const TocNode* FirstNode(const TocTree& tree);

}  // namespace ebook
