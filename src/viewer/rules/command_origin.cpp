#include "viewer/rules/command_origin.h"

namespace ebook {

bool MayRunCommand(const CommandOrigin& origin) {
  switch (origin.source) {
    case AddressSource::kBook:
      return true;
    case AddressSource::kPage:
      // A frame from outside may have made any navigation of the page that holds it.
      return origin.document_is_book_page && origin.page_is_book_page &&
             origin.frames_are_book_pages;
    case AddressSource::kOutside:
    case AddressSource::kEngine:
      break;
  }
  return false;
}

}  // namespace ebook
