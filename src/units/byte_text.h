#pragma once
// Byte-string rules shared by the archive, the settings and the viewer. Records, names and settings
// are bytes in the book's code page; only ASCII letters ever change case.

#include <cstddef>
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

// The length of the well-formed UTF-8 sequence that starts at `at` (1 for ASCII), its code point
// in `code`; 0 for a byte that starts none (overlong forms, surrogates and numbers past U+10FFFF
// included).
inline size_t Utf8SequenceAt(std::string_view text, size_t at, uint32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Appends the UTF-8 form of the code point `code`; a surrogate or a number past U+10FFFF becomes
// U+FFFD, as HTML and CSS read them.
void AppendUtf8(Bytes& out, uint32_t code);

// The extension of a record name: from its last "." to its end, provided no "\" or ":" follows that
// "."; empty when there is none.
std::string_view RecordExtension(std::string_view name);

}  // namespace ebook
