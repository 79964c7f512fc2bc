#include "ebook-build/page_reference.h"

namespace ebook {

PageReference SplitPageReference(std::string_view reference) {
  PageReference split;
  const std::string_view before_anchor = reference.substr(0, reference.find('#'));
  const size_t query = before_anchor.find('?');
  split.path = Bytes(before_anchor.substr(0, query));
  if (query != std::string_view::npos) split.query = Bytes(before_anchor.substr(query + 1));
  return split;
}

std::vector<Bytes> LookupNames(std::string_view name, const std::optional<Bytes>& query) {
  std::vector<Bytes> names;
  if (query) names.push_back(UpperAsciiLetters(Bytes(name) + "?" + UndoPercentEscapes(*query)));
  names.push_back(UpperAsciiLetters(name));
  return names;
}

}  // namespace ebook
