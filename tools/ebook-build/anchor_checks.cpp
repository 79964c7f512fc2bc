#include "ebook-build/anchor_checks.h"

namespace ebook {

bool IndicatesPlace(const std::unordered_set<Bytes>& anchors, std::string_view fragment) {
  if (fragment.empty() || anchors.count(Bytes(fragment)) > 0) return true;
  const Bytes decoded = UndoPercentEscapes(fragment);
  if (decoded.empty() || anchors.count(decoded) > 0) return true;
  return LowerAsciiLetters(decoded) == "top";
}

void AnchorChecks::add_page(const Bytes& record_name, const std::vector<Bytes>& anchors) {
  places_[record_name].insert(anchors.begin(), anchors.end());
}

void AnchorChecks::add_reference(AnchorReference reference) {
  references_.push_back(std::move(reference));
}

void AnchorChecks::take(AnchorChecks& other) {
  for (auto& [name, anchors] : other.places_) places_[name].merge(anchors);
  for (AnchorReference& reference : other.references_) references_.push_back(std::move(reference));
  other.places_.clear();
  other.references_.clear();
}

void AnchorChecks::report(const std::set<Bytes>& page_names, Diagnostics& diagnostics) const {
  for (const AnchorReference& reference : references_) {
    for (const Bytes& name : reference.lookup_names) {
      if (page_names.count(name) == 0) continue;
      const auto page = places_.find(name);
      if (page != places_.end() && !IndicatesPlace(page->second, reference.fragment)) {
        diagnostics.warning(reference.path, reference.line,
                            reference.what +
                                " names no place in its page: there is no element with the id "
                                "or name '" +
                                reference.fragment + "'",
                            "a link to a missing place");
      }
      break;  // the first name found is the page the viewer opens
    }
  }
}

std::optional<Bytes> FragmentOf(std::string_view reference) {
  const size_t hash = reference.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  return Bytes(reference.substr(hash + 1));
}

}  // namespace ebook
