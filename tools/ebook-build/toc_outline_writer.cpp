#include "ebook-build/toc_outline_writer.h"

#include <utility>

#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline.h"

namespace ebook {

namespace {

// Whether the parser gives `text` back unchanged as a caption or page.
bool SurvivesTrimming(std::string_view text) {
  return !text.empty() && TrimBlankAndControl(text).size() == text.size() &&
         text.find('\n') == std::string_view::npos;
}

}  // namespace

WrittenOutline TocTreeToOutline(const TocTree& tree) {
  WrittenOutline written;
  // (node, depth), children pushed in reverse so that they come out in order.
  std::vector<std::pair<const TocNode*, int>> pending;
  for (auto it = tree.top_level.rbegin(); it != tree.top_level.rend(); ++it)
    pending.emplace_back(it->get(), 0);
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    const std::string caption(node->caption);
    if (depth > kMaxOutlineDepth) {
      written.problems.push_back("'" + caption + "' and what is below it are nested deeper than " +
                                 std::to_string(kMaxOutlineDepth) + " levels");
      continue;
    }
    const Bytes page = TocPageName(node->data).value_or(Bytes());
    if (!SurvivesTrimming(caption) || caption.front() == '#') {
      written.problems.push_back("the caption '" + caption +
                                 "' is empty, begins with '#', blanks or controls, or holds a line "
                                 "break");
    }
    if (!page.empty() && (!SurvivesTrimming(page) || page.find('|') != Bytes::npos)) {
      written.problems.push_back("the page '" + page + "' of '" + caption +
                                 "' has blanks or controls at an end, or holds '|'");
    }
    written.text.append(static_cast<size_t>(depth) * 2, ' ');
    written.text += caption;
    // A heading whose caption holds "|" gets an empty page after one, since the last "|" ends it.
    if (!page.empty()) {
      written.text += " | " + page;
    } else if (caption.find('|') != std::string::npos) {
      written.text += " |";
    }
    written.text += '\n';
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      pending.emplace_back(it->get(), depth + 1);
  }
  return written;
}

}  // namespace ebook

namespace ebook {

Bytes FitOutlineCaption(std::string_view text) {
  Bytes caption = CollapseBlanks(text);
  if (!caption.empty() && caption.front() == '#') caption.insert(0, "\u2060");
  if (caption.size() > kTocSlotCapacity) {
    size_t end = kTocSlotCapacity;
    // Back to the first byte of a sequence, which then is left out whole.
    while (end > 0 && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) --end;
    caption.resize(end);
  }
  return caption;
}

Bytes OutlineText(const std::vector<OutlineEntry>& entries) {
  return TocTreeToOutline(OutlineToTocTree(entries)).text;
}

}  // namespace ebook
