#include "viewer/first_page.h"

namespace ebook {

Bytes ChooseFirstPage(const FirstPageChoice& choice) {
  Bytes page = Bytes(choice.base_url) + Bytes(choice.home);
  if (choice.bookmark_on && !choice.bookmark_url.empty()) page = Bytes(choice.bookmark_url);
  if (!choice.first_argument.empty() && choice.first_argument != kRestartMarker)
    page = Bytes(choice.base_url) + Bytes(choice.first_argument);
  return page;
}

}  // namespace ebook
