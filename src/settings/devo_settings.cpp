#include "settings/devo_settings.h"

#include <string>

#include "units/archive_format.h"
#include "units/exe_image.h"

namespace ebook {

DevoSettingsValues ReadDevoSettings(const SettingsText& text) {
  const DevoSettingsValues defaults;
  DevoSettingsValues s;
  auto str = [&](std::string_view section, std::string_view key, const Bytes& fallback) {
    return ReadSettingString(text, section, key, fallback);
  };
  auto integer = [&](std::string_view section, std::string_view key, int32_t fallback) {
    return ReadSettingInteger(text, section, key, fallback);
  };
  auto boolean = [&](std::string_view section, std::string_view key, bool fallback) {
    return ReadSettingBool(text, section, key, fallback);
  };

  s.DATA = str("cSettings", "DATA", defaults.DATA);
  s.home = str("cSettings", "home", defaults.home);
  s.interval = DataFlag(s.DATA, kDataAutoAdvance) == '1'
                   ? integer("cNav", "interval", defaults.interval)
                   : defaults.interval;

  s.start = str("cEve", "start", defaults.start);
  s.close = str("cEve", "close", defaults.close);
  s.width = integer("cEve", "width", defaults.width);
  s.height = integer("cEve", "height", defaults.height);
  s.bookmark = boolean("cEve", "bookmark", defaults.bookmark);

  s.title = str("cInfo", "title", defaults.title);
  s.enumber = str("cInfo", "enumber", defaults.enumber);
  s.author = str("cInfo", "author", defaults.author);
  s.email = str("cInfo", "email", defaults.email);
  s.web = str("cInfo", "web", defaults.web);
  s.about = str("cInfo", "about", defaults.about);

  s.logoURL = str("cTool", "logoURL", defaults.logoURL);
  s.bgColor = str("cTool", "bgColor", defaults.bgColor);
  s.txColor = str("cTool", "txColor", defaults.txColor);
  s.buttonheight = integer("cTool", "buttonheight", defaults.buttonheight);
  s.buttonwidth = integer("cTool", "buttonwidth", defaults.buttonwidth);
  for (size_t i = 0; i < s.BL.size(); ++i) {
    s.BL[i] = str("cTool", "BL" + std::to_string(i + 1), defaults.BL[i]);
  }

  for (size_t i = 0; i < s.search.size(); ++i) {
    s.search[i] = str("search", std::to_string(i + 1), defaults.search[i]);
  }
  if (const auto order = text.Find("search", "order"))
    s.order = ParseSearchOrder(*order).value_or(defaults.order);
  if (const auto match = text.Find("search", "match"))
    s.match = ParseSearchMatch(*match).value_or(defaults.match);

  s.UseTOCauto = boolean("PFiles", "UseTOCauto", defaults.UseTOCauto);
  s.UseTOC = boolean("PFiles", "UseTOC", defaults.UseTOC);
  return s;
}

DevoSettingsValues& DevoSettings() {
  static DevoSettingsValues settings;
  return settings;
}

void LoadDevoSettings() {
  Bytes text;  // stays empty when the record is absent
  GetRecord(kSettingsRecord, text);
  DevoSettings() = ReadDevoSettings(SettingsText(text));
}

char DataFlag(std::string_view data, int position) {
  if (position < 1 || static_cast<size_t>(position) > data.size()) return '\0';
  return data[static_cast<size_t>(position) - 1];
}

char DataFlag(int position) {
  return DataFlag(DevoSettings().DATA, position);
}

}  // namespace ebook
