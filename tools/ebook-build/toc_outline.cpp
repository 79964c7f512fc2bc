#include "ebook-build/toc_outline.h"

#include <algorithm>
#include <memory>

namespace ebook {

namespace {

constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF"};

bool IsIndent(char c) {
  return c == ' ' || c == '\t';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<OutlineEntry> ParseTocOutline(std::string_view text, const std::string& path,
                                          Diagnostics& diagnostics) {
  if (StartsWith(text, kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  std::vector<OutlineEntry> entries;
  // The indentation of each open level, outermost first; compared as text, so tabs and blanks
  // only have to be used the same way at the same level.
  std::vector<std::string_view> indents;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    size_t indent_size = 0;
    while (indent_size < line.size() && IsIndent(line[indent_size])) ++indent_size;
    const std::string_view indent = line.substr(0, indent_size);
    const std::string_view body = TrimBlankAndControl(line.substr(indent_size));
    if (body.empty() || body.front() == '#') continue;

    int depth = 0;
    if (indent.empty()) {
      indents.assign(1, indent);
    } else if (indents.empty()) {
      diagnostics.error(path, line_number, "the first entry must not be indented");
      continue;
    } else if (indent.size() > indents.back().size() && StartsWith(indent, indents.back())) {
      indents.push_back(indent);
      depth = static_cast<int>(indents.size()) - 1;
    } else {
      size_t level = indents.size();
      while (level > 0 && indents[level - 1] != indent) --level;
      if (level == 0) {
        diagnostics.error(path, line_number,
                          "the indentation matches no level above it (mixed tabs and blanks?)");
        continue;
      }
      indents.resize(level);
      depth = static_cast<int>(level) - 1;
    }
    if (depth > kMaxOutlineDepth) {
      diagnostics.error(path, line_number,
                        "nested deeper than " + std::to_string(kMaxOutlineDepth) + " levels");
      indents.pop_back();
      continue;
    }

    OutlineEntry entry;
    entry.depth = depth;
    entry.line = line_number;
    // The last "|" separates the page, so a caption may hold one.
    const size_t bar = body.rfind('|');
    if (bar == std::string_view::npos) {
      entry.caption = Bytes(body);
    } else {
      entry.caption = Bytes(TrimBlankAndControl(body.substr(0, bar)));
      entry.page = Bytes(TrimBlankAndControl(body.substr(bar + 1)));
    }
    bool usable = true;
    if (entry.caption.empty()) {
      diagnostics.error(path, line_number, "the entry has no caption");
      usable = false;
    }
    if (entry.caption.size() > kTocSlotCapacity) {
      diagnostics.error(path, line_number,
                        "the caption is " + std::to_string(entry.caption.size()) +
                            " bytes long; at most 255 fit");
      usable = false;
    }
    if (entry.page.size() > kTocSlotCapacity) {
      diagnostics.error(
          path, line_number,
          "the page name is " + std::to_string(entry.page.size()) + " bytes long; at most 255 fit");
      usable = false;
    }
    if (usable && entries.size() == kMaxTocNodes) {
      // The viewer loads no more nodes; one error for the first entry past the bound is enough.
      diagnostics.error(path, line_number,
                        "more than " + std::to_string(kMaxTocNodes) + " entries");
      break;
    }
    // A refused entry still opens its level, so the lines below it keep their places.
    if (usable) entries.push_back(std::move(entry));
  }
  return entries;
}

TocTree OutlineToTocTree(const std::vector<OutlineEntry>& entries) {
  TocTree tree;
  // The last node added at each depth; an entry's parent is the last one a level up.
  std::vector<TocNode*> open;
  for (const OutlineEntry& entry : entries) {
    auto node = std::make_unique<TocNode>();
    node->caption = entry.caption;
    node->level = entry.depth;
    node->image_index = 0;
    node->state_index = -1;
    node->selected_index = 0;
    node->data = MakeTocNodeData(entry.caption, entry.page);
    const size_t depth = static_cast<size_t>(entry.depth);
    open.resize(std::min(open.size(), depth));
    TocNode* added = node.get();
    if (depth == 0 || open.empty()) {
      tree.top_level.push_back(std::move(node));
    } else {
      node->parent = open.back();
      open.back()->children.push_back(std::move(node));
    }
    open.push_back(added);
  }
  return tree;
}

}  // namespace ebook
