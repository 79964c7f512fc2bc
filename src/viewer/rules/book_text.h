#pragma once
// Book texts (captions, messages, settings) are bytes; on screen they are UTF-8 where that is
// valid and Windows-1252 otherwise, the code page the books were first written in.

#include <string>
#include <string_view>

namespace ebook {

bool IsValidUtf8(std::string_view bytes);

// The character a byte stands for in Windows-1252 (its five unassigned bytes keep their own code).
char16_t Windows1252Char(unsigned char byte);

// The text as UTF-16: decoded as UTF-8 when the whole text is valid UTF-8, otherwise byte by byte
// as Windows-1252 (its five unassigned bytes keep their own code).
std::u16string DecodeBookText(std::string_view bytes);

}  // namespace ebook
