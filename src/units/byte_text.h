#pragma once
// Byte-string rules shared by the archive, the settings and the viewer. Records, names and settings
// are bytes in the book's code page; only ASCII letters ever change case.

#include <cstdint>
#include <string>
#include <string_view>

#include "os/ascii_case.h"

namespace ebook {

using Bytes = std::string;

// Only a-z become A-Z; every other byte stays as it is.
Bytes UpperAsciiLetters(std::string_view text);
// Only A-Z become a-z.
Bytes LowerAsciiLetters(std::string_view text);

// Blanks and control characters: every byte with a code of 32 or less.
inline bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
std::string_view TrimBlankAndControl(std::string_view text);

// Every "%" followed by two hexadecimal digits that give a byte of `smallest` or above becomes that
// byte; any other "%" stays as it is.
Bytes UndoPercentEscapes(std::string_view text, unsigned char smallest = 0);

// Appends the UTF-8 form of the code point `code`; a surrogate or a number past U+10FFFF becomes
// U+FFFD, as HTML and CSS read them.
void AppendUtf8(Bytes& out, uint32_t code);

// The extension of a record name: from its last "." to its end, provided no "\" or ":" follows that
// "."; empty when there is none.
std::string_view RecordExtension(std::string_view name);

}  // namespace ebook
