#include "viewer/rules/book_text.h"

#include <cstdint>

namespace ebook {
namespace {

// Windows-1252 at 0x80..0x9F; 0 marks the unassigned bytes, which map to their own code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the UTF-8 sequence at `at` and its code point; 0 when it is not a valid sequence
// (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8Sequence(std::string_view bytes, size_t at, char32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  char32_t code = 0;
  for (size_t at = 0; at < bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const size_t length = Utf8Sequence(bytes, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Written in place: no UTF-8 sequence gives more UTF-16 units than it has bytes.
std::u16string DecodeBookText(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  if (IsValidUtf8(bytes)) {
    char32_t code = 0;
    for (size_t at = 0; at < bytes.size();) {
      if (static_cast<unsigned char>(bytes[at]) < 0x80) {
        *out++ = static_cast<char16_t>(bytes[at++]);
        continue;
      }
      at += Utf8Sequence(bytes, at, code);
      if (code >= 0x10000) {
        code -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
      } else {
        *out++ = static_cast<char16_t>(code);
      }
    }
  } else {
    for (const char c : bytes) *out++ = Windows1252Char(static_cast<unsigned char>(c));
  }
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

char16_t Windows1252Char(unsigned char byte) {
  const char16_t mapped = (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : 0;
  return mapped != 0 ? mapped : static_cast<char16_t>(byte);
}

}  // namespace ebook
