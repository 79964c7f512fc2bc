#pragma once
// The title of an HTML page as a reader sees it: the text of its first <title> element.

#include <optional>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// The text between the first "<title" tag (any letter case, with or without attributes) and the
// next "</title", runs of blanks and line breaks made one blank, the common character references
// (&amp; &lt; &gt; &quot; &apos; &#39; &nbsp; and numeric ones below 128) undone. None when the
// page has no title or an empty one.
std::optional<Bytes> PageTitle(std::string_view html);

// Character references in a text taken from a page undone as PageTitle does.
Bytes UndoCharacterReferences(std::string_view text);

// Runs of blanks and controls made one blank, none at either end.
Bytes CollapseBlanks(std::string_view text);

}  // namespace ebook

namespace ebook {

// Whether a record name or path (any letter case) ends in .htm, .html or .xhtml.
bool IsHtmlPageName(std::string_view name);

}  // namespace ebook
