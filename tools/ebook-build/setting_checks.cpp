#include "ebook-build/setting_checks.h"

#include <map>
#include <vector>

#include "ebook-build/nearest_name.h"
#include "ebook-build/setting_line.h"
#include "ebook-build/setting_lines.h"
#include "settings/colour_text.h"
#include "settings/devo_settings.h"
#include "settings/integer_text.h"
#include "settings/search_choices.h"
#include "settings/settings_text.h"
#include "units/errors.h"

namespace ebook {

namespace {

struct KnownSection {
  std::string_view name;
  std::vector<std::string_view> keys;
};

// The sections and keys the viewer reads (settings/devo_settings.cpp).
const std::vector<KnownSection>& KnownSections() {
  static const std::vector<KnownSection> sections = {
      {"cSettings", {"DATA", "home"}},
      {"cNav", {"interval"}},
      {"cEve", {"start", "close", "width", "height", "bookmark"}},
      {"cInfo", {"title", "enumber", "author", "email", "web", "about"}},
      {"cTool",
       {"logoURL", "bgColor", "txColor", "buttonheight", "buttonwidth", "BL1", "BL2", "BL3", "BL4",
        "BL5", "BL6", "BL7", "BL8", "BL9", "BL10"}},
      {"search", {"1", "2", "3", "4", "5", "order", "match"}},
      {"PFiles", {"UseTOCauto", "UseTOC"}},
  };
  return sections;
}

const KnownSection* FindSection(std::string_view name) {
  for (const KnownSection& section : KnownSections()) {
    if (LowerAsciiLetters(section.name) == LowerAsciiLetters(name)) return &section;
  }
  return nullptr;
}

bool KnowsKey(const KnownSection& section, std::string_view key) {
  for (const std::string_view known : section.keys) {
    if (LowerAsciiLetters(known) == LowerAsciiLetters(key)) return true;
  }
  return false;
}

std::string DidYouMean(std::string_view wanted, const std::vector<std::string_view>& known,
                       std::string_view before, std::string_view after) {
  const auto nearest = NearestName(wanted, known);
  if (!nearest) return "";
  return "; did you mean " + std::string(before) + std::string(*nearest) + std::string(after) + "?";
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What to write instead of a colour given the web's way, "#RRGGBB" (or "#RGB"): the viewer reads
// colours as numbers whose lowest byte is red. Empty for any other text.
std::string WebColourHint(std::string_view key, std::string_view value) {
  if (value.empty() || value.front() != '#') return "";
  const std::string_view digits = value.substr(1);
  for (const char c : digits) {
    if (!IsHexDigit(c)) return "";
  }
  std::string rgb;
  if (digits.size() == 3) {
    for (const char c : digits) rgb += std::string(2, c);
  } else if (digits.size() == 6) {
    rgb = std::string(digits);
  } else {
    return "";
  }
  rgb = UpperAsciiLetters(rgb);
  return std::string(key) + "=" + std::string(value) + ": colours are written $00BBGGRR; for " +
         std::string(value) + " write $00" + rgb.substr(4, 2) + rgb.substr(2, 2) + rgb.substr(0, 2);
}

struct IntegerSetting {
  std::string_view section;
  std::string_view key;
  int32_t default_value;
};

}  // namespace

void CheckSettingNames(const std::string& path, std::string_view text, Diagnostics& diagnostics) {
  std::vector<std::string_view> section_names;
  for (const KnownSection& section : KnownSections()) section_names.push_back(section.name);
  for (const SettingLineEntry& entry : ReadSettingLines(text)) {
    if (!entry.in_section) continue;  // lines the viewer never reads (the byte-order mark's case)
    const KnownSection* section = FindSection(entry.section);
    if (entry.header) {
      if (section) continue;
      diagnostics.warning(path, entry.line,
                          "the viewer reads no section [" + std::string(entry.section) + "]" +
                              DidYouMean(entry.section, section_names, "[", "]"),
                          "unknown section");
    } else if (section && !KnowsKey(*section, entry.key)) {
      diagnostics.warning(path, entry.line,
                          "the viewer reads no key '" + std::string(entry.key) + "' in [" +
                              std::string(section->name) + "]" +
                              DidYouMean(entry.key, section->keys, "'", "'"),
                          "unknown key");
    }
  }
}

void CheckRepeatedKeys(const std::string& path, std::string_view text, Diagnostics& diagnostics) {
  std::map<Bytes, int> last_line_of_key;  // in the section being read
  std::string_view section;
  for (const SettingLineEntry& entry : ReadSettingLines(text)) {
    if (!entry.in_section) continue;
    if (entry.header) {
      // A section of the same name further down is a section of its own.
      last_line_of_key.clear();
      section = entry.section;
      continue;
    }
    const auto [it, first] = last_line_of_key.emplace(LowerAsciiLetters(entry.key), entry.line);
    if (first) continue;
    diagnostics.warning(path, entry.line,
                        "'" + std::string(entry.key) + "' is given twice in [" +
                            std::string(section) + "], on lines " + std::to_string(it->second) +
                            " and " + std::to_string(entry.line) +
                            "; the viewer takes the last one",
                        "a key given twice");
    it->second = entry.line;
  }
}

void CheckSettingValues(const std::string& path, std::string_view text, Diagnostics& diagnostics) {
  const SettingsText settings(text);
  for (const std::string_view key : {"bgColor", "txColor"}) {
    const auto value = settings.Find("cTool", key);
    if (!value || value->empty()) continue;  // empty leaves the toolbar's colour as it is
    try {
      ColourFromText(*value);
    } catch (const EConvertError& error) {
      const int line = SettingLine(text, "cTool", key);
      const std::string hint = WebColourHint(key, *value);
      if (!hint.empty()) {
        diagnostics.error(path, line, hint + " (the viewer would stop its start-up here)");
        continue;
      }
      diagnostics.error(path, line,
                        std::string(key) + ": " + error.what() +
                            ", nor a colour name; the viewer would stop its start-up here "
                            "(write a name such as clBlue, or a number $00BBGGRR such as "
                            "$000000FF for red)");
    }
  }

  const DevoSettingsValues defaults;
  const IntegerSetting integers[] = {
      {"cNav", "interval", defaults.interval},
      {"cEve", "width", defaults.width},
      {"cEve", "height", defaults.height},
      {"cEve", "bookmark", defaults.bookmark ? 1 : 0},
      {"cTool", "buttonheight", defaults.buttonheight},
      {"cTool", "buttonwidth", defaults.buttonwidth},
      {"PFiles", "UseTOCauto", defaults.UseTOCauto ? 1 : 0},
      {"PFiles", "UseTOC", defaults.UseTOC ? 1 : 0},
  };
  for (const IntegerSetting& setting : integers) {
    const auto value = settings.Find(setting.section, setting.key);
    // An empty value reads as the default, as a missing key does.
    if (!value || value->empty() || ParseSettingInteger(*value)) continue;
    diagnostics.error(path, SettingLine(text, setting.section, setting.key),
                      std::string(setting.key) + ": '" + std::string(*value) +
                          "' is not a valid integer value; the viewer would ignore it and take " +
                          std::to_string(setting.default_value));
  }

  // The search pane's choices: a word the viewer does not know would be taken for the default.
  struct ChoiceSetting {
    std::string_view key;
    bool known;
    std::string_view words;
    std::string_view default_word;
  };
  const auto order = settings.Find("search", "order");
  const auto match = settings.Find("search", "match");
  const ChoiceSetting choices[] = {
      {"order", !order || order->empty() || ParseSearchOrder(*order).has_value(),
       "'book' or 'relevance'", SearchOrderWord(defaults.order)},
      {"match", !match || match->empty() || ParseSearchMatch(*match).has_value(),
       "'source' or 'text'", SearchMatchWord(defaults.match)},
  };
  for (const ChoiceSetting& choice : choices) {
    if (choice.known) continue;
    const std::string_view value = *settings.Find("search", choice.key);
    diagnostics.error(path, SettingLine(text, "search", choice.key),
                      std::string(choice.key) + ": '" + std::string(value) + "' is none of " +
                          std::string(choice.words) + "; the viewer would ignore it and take " +
                          std::string(choice.default_word));
  }

  const auto data = settings.Find("cSettings", "DATA");
  if (!data || data->empty()) {
    diagnostics.warning(path, SettingLine(text, "cSettings", "DATA"),
                        "[cSettings] DATA is empty or missing: the viewer then shows no toolbar "
                        "buttons and opens no page");
  }
}

}  // namespace ebook
