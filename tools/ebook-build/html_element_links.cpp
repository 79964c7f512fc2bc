#include "ebook-build/html_element_links.h"

#include <algorithm>

#include "ebook-build/style_sheet_links.h"

namespace ebook {

namespace {

bool IsSrcsetSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The addresses of a srcset: candidates "address [descriptor]" separated by commas; a descriptor
// may hold commas inside parentheses.
std::vector<std::string_view> SrcsetAddresses(std::string_view value) {
  std::vector<std::string_view> addresses;
  size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && (IsSrcsetSpace(value[at]) || value[at] == ',')) ++at;
    const size_t begin = at;
    while (at < value.size() && !IsSrcsetSpace(value[at])) ++at;
    std::string_view address = value.substr(begin, at - begin);
    bool descriptors = true;
    if (!address.empty() && address.back() == ',') {
      while (!address.empty() && address.back() == ',') address.remove_suffix(1);
      descriptors = false;
    }
    if (!address.empty()) addresses.push_back(address);
    if (!descriptors) continue;
    int depth = 0;
    for (; at < value.size(); ++at) {
      if (value[at] == '(') ++depth;
      if (value[at] == ')' && depth > 0) --depth;
      if (value[at] == ',' && depth == 0) break;
    }
  }
  return addresses;
}

}  // namespace

void PageLinkCollector::element(GumboTag tag, bool html,
                                const std::vector<TagAttribute>& attributes) {
  for (const TagAttribute& attribute : attributes) {
    const std::string_view name = attribute.name;
    const auto link = [&attribute] { return PageLink{Bytes(attribute.value), attribute.line}; };
    if (name == "id" || (tag == GUMBO_TAG_A && name == "name")) {
      anchors_.push_back({attribute.offset, anchors_.size(), link()});
    } else if (name == "href" && html && tag == GUMBO_TAG_BASE) {
      if (!base_ || attribute.offset < base_->offset) base_ = Placed{attribute.offset, 0, link()};
    } else if (name == "href" || name == "src") {
      add(attribute.offset, link());
    } else if (name == "srcset") {
      for (const std::string_view address : SrcsetAddresses(attribute.value)) {
        add(attribute.offset, {Bytes(address), attribute.line});
      }
    } else if (name == "style") {
      style_text(attribute.value, attribute.line, attribute.offset);
    } else if (html && ((tag == GUMBO_TAG_VIDEO && name == "poster") ||
                        (tag == GUMBO_TAG_OBJECT && name == "data") ||
                        ((tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TD ||
                          tag == GUMBO_TAG_TH) &&
                         name == "background"))) {
      add(attribute.offset, link());
    }
  }
}

void PageLinkCollector::style_text(std::string_view css, int line, size_t offset) {
  for (PageLink& link : FindStyleSheetLinks(css, line)) add(offset, std::move(link));
}

HtmlPageLinks PageLinkCollector::finish() {
  // The parser may move elements about (tables, misnested tags); the page's order is the text's.
  const auto by_place = [](const Placed& a, const Placed& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
  };
  std::sort(links_.begin(), links_.end(), by_place);
  std::sort(anchors_.begin(), anchors_.end(), by_place);
  HtmlPageLinks page;
  for (Placed& placed : links_) page.links.push_back(std::move(placed.link));
  for (Placed& placed : anchors_) page.anchors.push_back(std::move(placed.link.target));
  if (base_) page.base = std::move(base_->link);
  links_.clear();
  anchors_.clear();
  base_.reset();
  return page;
}

}  // namespace ebook
