#pragma once
// DevoSettings: the book's settings, read once from its settings record, and the DATA flags.

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/data_positions.h"
#include "settings/search_choices.h"
#include "settings/settings_text.h"
#include "units/byte_text.h"

namespace ebook {

// One field per key, named as the key; the initialisers are the defaults.
struct DevoSettingsValues {
  // [cSettings]
  Bytes DATA;
  Bytes home;
  // [cNav]; read only when DATA position 27 is '1'
  int32_t interval = 0;
  // [cEve]
  Bytes start;
  Bytes close;
  int32_t width = 640;
  int32_t height = 480;
  bool bookmark = false;
  // [cInfo]
  Bytes title = "VORPEX eDevo";
  Bytes enumber;
  Bytes author;
  Bytes email;
  Bytes web;
  Bytes about;
  // [cTool]
  Bytes logoURL;
  Bytes bgColor;
  Bytes txColor;
  int32_t buttonheight = 45;
  int32_t buttonwidth = 48;
  std::array<Bytes, 10> BL;  // BL[0] is key BL1 ... BL[9] is BL10
  // [search], keys 1 to 5: search[0] is key 1
  std::array<Bytes, 5> search = {"Search current page:", "Search this page",
                                 "Search all pages for:", "Search results:", "Close"};
  // [search] order and match: the search pane's choices until the reader makes their own; a word
  // the viewer does not know keeps the default
  SearchOrder order = SearchOrder::kBookOrder;
  SearchMatch match = SearchMatch::kSource;
  // [PFiles]
  bool UseTOCauto = false;
  bool UseTOC = false;
};

// Every key looked up once with its type and default.
DevoSettingsValues ReadDevoSettings(const SettingsText& text);

// The process-wide settings; defaults until LoadDevoSettings.
DevoSettingsValues& DevoSettings();

// Fills DevoSettings from the record "XSE1.KUVE" of ExeImage; an absent record reads as an empty
// text, so every field takes its default. A corrupt record raises EZDecompressionError.
void LoadDevoSettings();

// The flag at a 1-based position; NUL beyond the end and for positions below 1.
char DataFlag(std::string_view data, int position);
// The same over DevoSettings().DATA.
char DataFlag(int position);

}  // namespace ebook
