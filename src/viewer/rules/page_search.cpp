#include "viewer/rules/page_search.h"

#include <algorithm>

#include "units/byte_text.h"
#include "units/find_bytes.h"

namespace ebook {

std::string SearchTextOf(std::string_view field_text) {
  return std::string(TrimBlankAndControl(LowerAsciiLetters(field_text)));
}

bool IsSearchableRecord(std::string_view name) {
  const std::string_view extension = RecordExtension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".TXT";
}

bool PageMatches(std::string_view page, std::string_view search_text) {
  return FindBytes(LowerAsciiLetters(page), search_text) != std::string_view::npos;
}

std::string SearchCaption(std::string_view page, std::string_view record_name) {
  const std::string lowered = LowerAsciiLetters(page);
  // 1-based positions, 0 when absent, as the caption rule counts them.
  const auto position = [&lowered](std::string_view text) -> long long {
    const size_t at = lowered.find(text);
    return at == std::string::npos ? 0 : static_cast<long long>(at) + 1;
  };
  const long long open = position("<title>");
  const long long close = position("</title>");
  if (close == 0) return std::string(record_name);
  const long long start = open + 7;  // 1-based
  const long long length = close - open - 7;
  if (length <= 0 || start > static_cast<long long>(page.size())) return {};
  const std::string_view caption =
      page.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
  return std::string(TrimBlankAndControl(caption));
}

PageSearch::PageSearch(const ArchiveImage& image, std::string search_text)
    : image_(image), search_text_(std::move(search_text)), walk_(image) {}

bool PageSearch::step(std::optional<SearchHit>& hit) {
  hit.reset();
  WalkedRecord record;
  if (!walk_.next(record)) return false;
  if (!IsSearchableRecord(record.name)) return true;
  Bytes page;  // an absent record is an empty page, which never matches
  image_.get_record(record.name, page);
  if (PageMatches(page, search_text_)) {
    hit = SearchHit{SearchCaption(page, record.name), std::string(record.name)};
  }
  return true;
}

}  // namespace ebook
