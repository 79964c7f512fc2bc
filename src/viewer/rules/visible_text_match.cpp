#include "viewer/rules/visible_text_match.h"

#include "viewer/rules/character_references.h"
#include "viewer/rules/page_search.h"
#include "viewer/rules/search_snippet.h"

namespace ebook {

PageReading ReadPage(std::string_view page, std::string_view record_name) {
  PageReading reading;
  reading.text = PageText(page, !IsPlainTextRecord(record_name));
  if (const std::optional<std::string> title = PageTitle(page)) reading.title = TitleText(*title);
  return reading;
}

bool VisibleTextMatches(const PageReading& page, std::u16string_view searched) {
  if (searched.empty()) return false;
  return FindInText(page.text, searched) != std::u16string_view::npos ||
         FindInText(page.title, searched) != std::u16string_view::npos;
}

}  // namespace ebook
