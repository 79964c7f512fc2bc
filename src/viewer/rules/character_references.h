#pragma once
// Character references in the text of a page, decoded as a browser decodes them in a page's title,
// so that a title reads as the page's tab would show it.

#include <string>
#include <string_view>

namespace ebook {

// Decodes "&#8212;", "&#x2014;" and the named references of HTML 4 with "&apos;" ("&amp;",
// "&nbsp;", "&mdash;", ...), as an HTML parser does in text: the ";" of a numeric reference may be
// missing; a named one needs its ";" except for the Latin-1 names and "&amp;", "&lt;", "&gt;",
// "&quot;", which older pages write without it. Numbers that name no character give U+FFFD, and
// 128-159 are read as Windows-1252. Anything that is not a reference stays as it is.
std::u16string DecodeCharacterReferences(std::u16string_view text);

// A page's title as the reader sees it: the raw bytes as book text (UTF-8 or Windows-1252), its
// references decoded, and blanks and controls trimmed from both ends again, since a reference may
// have stood for one.
std::u16string TitleText(std::string_view title);

}  // namespace ebook
