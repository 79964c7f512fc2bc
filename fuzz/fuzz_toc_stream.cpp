// Arbitrary table-of-contents streams: the reader never reads past the end, and what it read
// writes back to a stream that reads to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/toc_stream.h"
#include "fuzz_support.h"

namespace {

using ebook::fuzz::Check;

void Same(const std::vector<std::unique_ptr<ebook::TocNode>>& a,
          const std::vector<std::unique_ptr<ebook::TocNode>>& b) {
  // Breadth first with a list of pairs: trees can be very deep.
  std::vector<std::pair<const ebook::TocNode*, const ebook::TocNode*>> pending;
  Check(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) pending.emplace_back(a[i].get(), b[i].get());
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    Check(x->caption == y->caption && x->level == y->level && x->data == y->data);
    Check(x->image_index == y->image_index && x->state_index == y->state_index &&
          x->selected_index == y->selected_index);
    Check(x->children.size() == y->children.size());
    for (size_t i = 0; i < x->children.size(); ++i) {
      pending.emplace_back(x->children[i].get(), y->children[i].get());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  ebook::MemoryStream stream;
  ebook::StringToStream(std::string(reinterpret_cast<const char*>(bytes), size), stream);
  ebook::TocTree tree;
  size_t loaded = 0;
  ebook::LoadTree(stream, tree, [&loaded](ebook::TocNode& node) {
    ++loaded;
    ebook::TocPageName(node.data);
  });
  Check(stream.position() <= size);
  Check(loaded <= size / 28);  // a node record takes at least 28 bytes

  ebook::MemoryStream again;
  ebook::StringToStream(ebook::WriteTocStream(tree), again);
  ebook::TocTree reread;
  ebook::LoadTree(again, reread);
  Same(tree.top_level, reread.top_level);
  return 0;
}
