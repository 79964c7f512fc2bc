#include "viewer/rules/page_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "units/byte_text.h"
#include "units/find_bytes.h"
#include "units/search_index_format.h"
#include "viewer/rules/search_snippet.h"

namespace ebook {

std::string SearchTextOf(std::string_view field_text) {
  return std::string(TrimBlankAndControl(LowerAsciiLetters(field_text)));
}

bool IsSearchableRecord(std::string_view name) {
  return IsSearchedRecordName(name);
}

namespace {

// A-Z to a-z in eight bytes at once; bytes with the high bit set stay as they are.
uint64_t LowerEightAsciiLetters(uint64_t bytes) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low7 = bytes & ~kHigh;
  const uint64_t from_a = low7 + 0x3F3F3F3F3F3F3F3Full;   // high bit set from 'A' on
  const uint64_t after_z = low7 + 0x2525252525252525ull;  // high bit set after 'Z'
  const uint64_t upper = from_a & ~after_z & ~bytes & kHigh;
  return bytes | (upper >> 2);
}

}  // namespace

// The lowered copy goes into one buffer kept for the thread, eight bytes at a time: searching every
// page of a book costs little more than inflating them.
bool PageMatches(std::string_view page, std::string_view search_text) {
  thread_local std::string lowered;
  lowered.resize(page.size());
  const size_t whole = page.size() - page.size() % 8;
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, page.data() + i, 8);
    bytes = LowerEightAsciiLetters(bytes);
    std::memcpy(lowered.data() + i, &bytes, 8);
  }
  for (size_t i = whole; i < page.size(); ++i) lowered[i] = LowerAscii(page[i]);
  const bool found = FindBytes(lowered, search_text) != std::string_view::npos;
  // A very large page does not keep its copy for the rest of the run.
  if (lowered.capacity() > (1u << 20)) std::string().swap(lowered);
  return found;
}

std::optional<std::string> PageTitle(std::string_view page) {
  const std::string lowered = LowerAsciiLetters(page);
  // 1-based positions, 0 when absent, as the caption rule counts them.
  const auto position = [&lowered](std::string_view text) -> long long {
    const size_t at = lowered.find(text);
    return at == std::string::npos ? 0 : static_cast<long long>(at) + 1;
  };
  const long long open = position("<title>");
  const long long close = position("</title>");
  if (close == 0) return std::nullopt;
  const long long start = open + 7;  // 1-based
  const long long length = close - open - 7;
  if (length <= 0 || start > static_cast<long long>(page.size())) return std::string();
  const std::string_view caption =
      page.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
  return std::string(TrimBlankAndControl(caption));
}

std::string SearchCaption(std::string_view page, std::string_view record_name) {
  return PageTitle(page).value_or(std::string(record_name));
}

bool IsPlainTextRecord(std::string_view name) {
  return RecordExtension(name) == ".TXT";
}

PageSearch::PageSearch(const ArchiveImage& image, std::string search_text, SearchMatch match)
    : image_(image), search_text_(std::move(search_text)), match_(match), walk_(image) {}

std::optional<SearchHit> SearchRecord(const ArchiveImage& image, std::string_view name,
                                      std::string_view search_text, SearchMatch match) {
  Bytes page;  // an absent record is an empty page, which never matches
  image.get_record(name, page);
  std::optional<PageReading> reading;
  if (match == SearchMatch::kText) {
    reading = ReadPage(page, name);
    if (!VisibleTextMatches(*reading, TextOfSearch(search_text))) return std::nullopt;
  } else if (!PageMatches(page, search_text)) {
    return std::nullopt;
  }
  std::optional<std::string> title = PageTitle(page);
  const bool titled = title.has_value();
  return SearchHit{titled ? std::move(*title) : std::string(name), std::string(name), titled,
                   std::move(page), std::move(reading)};
}

bool PageSearch::step(std::optional<SearchHit>& hit) {
  hit.reset();
  WalkedRecord record;
  if (!walk_.next(record)) return false;
  if (IsSearchableRecord(record.name))
    hit = SearchRecord(image_, record.name, search_text_, match_);
  return true;
}

}  // namespace ebook
