#include "byte_text.h"

namespace ebook {

Bytes UpperAsciiLetters(std::string_view text) {
  Bytes out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

Bytes LowerAsciiLetters(std::string_view text) {
  Bytes out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string_view TrimBlankAndControl(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string_view RecordExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view tail = name.substr(dot);
  if (tail.find_first_of("\\:") != std::string_view::npos) return {};
  return tail;
}

}  // namespace ebook
