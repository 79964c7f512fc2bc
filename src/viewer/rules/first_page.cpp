#include "viewer/rules/first_page.h"

#include "viewer/rules/bookmark_page.h"
#include "viewer/rules/command_link.h"

namespace ebook {

ChosenPage ChooseFirstPage(const FirstPageChoice& choice) {
  ChosenPage page{Bytes(choice.base_url) + Bytes(choice.home), false};
  const std::string_view bookmark = WithoutCommand(choice.bookmark_url);
  if (choice.bookmark_on && !bookmark.empty()) {
    // Mapped onto this run, the page still names no command.
    const std::string address = BookmarkAddressIn(choice.base_url, bookmark);
    const std::string_view opened = WithoutCommand(address);
    if (!opened.empty() && opened != choice.base_url) page = {Bytes(opened), true};
  }
  const std::string_view argument = WithoutCommand(choice.first_argument);
  if (!argument.empty() && choice.first_argument != kRestartMarker)
    page = {Bytes(choice.base_url) + Bytes(argument), true};
  return page;
}

}  // namespace ebook
