#pragma once
// Whether a command link may run, judged by where its address came from: a command runs only
// when the book itself made the address, never when the reader, the bookmark store, the engine's
// history or redirects, or a page from outside the book did.

namespace ebook {

enum class AddressSource {
  kBook,     // the book's own data, loaded by the window: its contents, home, search results
  kOutside,  // the command line or the bookmark store
  kPage,     // a click or script of a page, reported by the page's own document
  kEngine,   // the engine's own steps: redirects, history, reloads, loads no page script saw
};

struct CommandOrigin {
  AddressSource source = AddressSource::kEngine;
  // For kPage: whether the document that made the navigation, the page on screen, and every frame
  // the page has held are the book's own pages.
  bool document_is_book_page = false;
  bool page_is_book_page = false;
  bool frames_are_book_pages = false;
};

bool MayRunCommand(const CommandOrigin& origin);

}  // namespace ebook
