#include "viewer/rules/command_link.h"

#include <array>
#include <utility>

#include "units/byte_text.h"

namespace ebook {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
    out.append(text, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

constexpr std::array<std::pair<std::string_view, PageCommand>, 6> kCommands{{
    {"SHOW#", PageCommand::kShow},
    {"OPEN#", PageCommand::kOpen},
    {"EXIT#", PageCommand::kExit},
    {"FIND#", PageCommand::kFind},
    {"TOC1#", PageCommand::kToc},
    {"PRIN#", PageCommand::kPrint},
}};

}  // namespace

std::string_view WithoutCommand(std::string_view url) {
  const size_t marker = UpperAsciiLetters(url).find("#DO#");
  return marker == std::string::npos ? url : url.substr(0, marker);
}

std::optional<CommandLink> ParseCommandLink(std::string_view url) {
  const std::string upper = UpperAsciiLetters(url);
  const size_t marker = upper.find("#DO#");
  if (marker == std::string::npos) return std::nullopt;
  CommandLink link;
  const size_t word_begin = marker + 4;
  link.word = upper.substr(word_begin, 5);
  const size_t argument_begin = word_begin + 5;
  if (argument_begin < url.size()) {
    link.argument = UpperAsciiLetters(
        ReplaceAll(ReplaceAll(std::string(url.substr(argument_begin)), "%5C", "\\"), "%20", " "));
  }
  for (const auto& [word, command] : kCommands) {
    if (link.word == word) link.command = command;
  }
  return link;
}

}  // namespace ebook
