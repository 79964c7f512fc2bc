#pragma once
// A book.ini for a new or imported book: every setting the viewer reads, the ones a book does not
// need commented out, each DATA position named with its values.

#include <string>

#include "units/byte_text.h"

namespace ebook {

struct NewBookSettings {
  Bytes title;
  Bytes home;    // the first page, as its record name or path in the folder
  Bytes author;  // empty: the key stays commented out
  bool use_toc = true;
};

// The DATA a new book starts from: all ten buttons, the built-in logo, pages by the protocol,
// the toolbar shown, the browser's history for Back and Next, a sizeable window on the screen's
// default place.
inline constexpr std::string_view kNewBookData{"1111111111000000000000000000201110"};

// A book identifier such as "{1B4E28BA-2FA1-41D2-883F-0016D3CCA427}": 122 random bits of the
// system's random source, in the form of a version-4 UUID.
Bytes FreshBookNumber();

// The text, with lines ended by CR LF as the viewer's settings are.
Bytes BookIniText(const NewBookSettings& settings, std::string_view enumber);

}  // namespace ebook
