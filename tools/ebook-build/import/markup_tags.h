#pragma once
// Tags of HTML and XML documents read one at a time, for the importers' small readers.

#include <optional>
#include <string_view>

#include "units/byte_text.h"

namespace ebook {

struct Tag {
  Bytes name;  // lower-cased, any "prefix:" kept
  bool closing = false;
  size_t begin = 0;
  size_t end = 0;  // after ">", or the text's end for a tag never closed
  std::string_view text;
  // The name without an XML namespace prefix ("dc:title" -> "title").
  std::string_view local_name() const {
    const size_t colon = name.find(':');
    return colon == Bytes::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
  }
};

// The tag at `at` (a "<"), its end found past quoted values; none for a "<" that starts none.
std::optional<Tag> ReadTag(std::string_view markup, size_t at);

// The value of an attribute of a start tag, as written (references not undone); empty when
// absent.
Bytes Attribute(std::string_view tag_text, std::string_view name);

}  // namespace ebook
