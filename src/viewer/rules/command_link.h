#pragma once
// In-page command links: an address holding "#DO#" (any case) followed by a five-character command
// word and an argument.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

enum class PageCommand { kShow, kOpen, kExit, kFind, kToc, kPrint, kUnknown };

struct CommandLink {
  PageCommand command = PageCommand::kUnknown;
  std::string word;      // the five characters after the marker, upper-cased (fewer at the end)
  std::string argument;  // "%5C" as "\", then "%20" as blanks, then upper-cased
};

// None when the address holds no "#DO#"; otherwise the link, whose navigation is always cancelled,
// whatever its word.
std::optional<CommandLink> ParseCommandLink(std::string_view url);

// The address without its command: what stands before the first marker (all of it when there is
// none).
std::string_view WithoutCommand(std::string_view url);

}  // namespace ebook
