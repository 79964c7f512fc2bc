// Arbitrary settings texts, followed to everything the main window derives from them without a
// window: border and placement, the toolbar's sizes and places, the strip's colours, the advance
// timer, the bookmark's key, the first page and the steps of Back and Next. Every size a widget
// gets stays within 0..kMaxToolbarExtent, every left edge within its bounds, and the arithmetic
// never overflows (the fuzz build aborts on any signed overflow).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "settings/colour_text.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"
#include "units/errors.h"
#include "viewer/rules/advance_interval.h"
#include "viewer/rules/book_text.h"
#include "viewer/rules/bookmark_key.h"
#include "viewer/rules/command_link.h"
#include "viewer/rules/first_page.h"
#include "viewer/rules/navigation_rules.h"
#include "viewer/rules/splash_interval.h"
#include "viewer/rules/toolbar_layout.h"
#include "viewer/rules/window_frame.h"

namespace {

using ebook::fuzz::Check;

bool IsExtent(int pixels) {
  return pixels >= 0 && pixels <= ebook::kMaxToolbarExtent;
}

void CheckFrame(const ebook::Bytes& data) {
  const ebook::WindowFrame frame = ebook::FrameFromData(data);
  const char border = ebook::DataFlag(data, 29);
  if (border != '1' && border != '2') {
    // Positions 30 to 33 are not read: centred, every caption button.
    Check(frame.placement == ebook::Placement::kCentred);
    Check(frame.minimize_box && frame.maximize_box && frame.system_menu);
  } else {
    Check(frame.minimize_box == (ebook::DataFlag(data, 31) != '0'));
    Check(frame.maximize_box == (ebook::DataFlag(data, 32) != '0'));
    Check(frame.system_menu == (ebook::DataFlag(data, 33) != '0'));
  }
  Check(frame == ebook::FrameFromData(data));
}

void CheckToolbar(const ebook::DevoSettingsValues& settings) {
  const int64_t width = settings.buttonwidth;
  const int strip = ebook::ToolbarStripHeight(settings.buttonheight);
  Check(IsExtent(strip));
  Check(IsExtent(ebook::ToolbarExtent(settings.buttonwidth)));
  Check(IsExtent(ebook::ToolbarExtent(settings.buttonheight)));
  if (settings.buttonheight >= -6 && int64_t{settings.buttonheight} + 6 <= ebook::kMaxToolbarExtent)
    Check(strip == settings.buttonheight + 6);

  const std::vector<ebook::ToolbarPlace> places =
      ebook::LayoutToolbar(settings.DATA, settings.buttonwidth);
  size_t shown = 0;
  for (const ebook::ToolbarButtonSlot& slot : ebook::kToolbarOrder) {
    if (ebook::DataFlag(settings.DATA, slot.data_position) != '1') continue;
    Check(shown < places.size() && places[shown].button == slot.button);
    // The n-th shown button stands n steps of width + 1 from the left end, clamped.
    const int64_t left = static_cast<int64_t>(shown) * (width + 1);
    const int64_t clamped = left < -ebook::kMaxToolbarExtent  ? -ebook::kMaxToolbarExtent
                            : left > ebook::kMaxToolbarExtent ? ebook::kMaxToolbarExtent
                                                              : left;
    Check(places[shown].left == clamped);
    ++shown;
  }
  Check(shown == places.size());
  if (!places.empty()) Check(places.front().left == 0);
}

void CheckColour(const ebook::Bytes& text) {
  if (text.empty()) return;  // the strip keeps the style's colours
  uint32_t colour = 0;
  try {
    colour = ebook::ColourFromText(text);
  } catch (const ebook::EConvertError& error) {
    Check(std::string(error.what()) == "'" + text + "' is not a valid integer value");
    return;
  }
  const int index = ebook::SystemColourIndex(colour);
  Check(ebook::IsSystemColour(colour) == (index >= 0));
  if (index >= 0) Check(colour == ebook::kSystemColourBase + static_cast<uint32_t>(index));
}

void CheckStartPage(const ebook::DevoSettingsValues& settings) {
  for (const std::string_view base : {"http://ebook/", "/tmp/TMP1-2/"}) {
    const ebook::ChosenPage page = ebook::ChooseFirstPage({base, settings.home, false, "", ""});
    Check(page.url == std::string(base) + settings.home && !page.outside);
  }
}

void CheckBookmarkKey(const ebook::DevoSettingsValues& settings) {
  const std::string path = ebook::BookmarkKeyPath(settings.title, settings.enumber);
  const std::string top = std::string(ebook::kBookmarkTopKey) + "/";
  Check(path.compare(0, top.size(), top) == 0);
  // One subkey of the book's own, never a step out of the top key.
  const std::string subkey = path.substr(top.size());
  Check(subkey.find('/') == std::string::npos && subkey.find('\\') == std::string::npos);
  Check(subkey != "." && subkey != "..");
}

void CheckSteps(const ebook::Bytes& data) {
  const char flag27 = ebook::DataFlag(data, 27);
  const char flag20 = ebook::DataFlag(data, 20);
  for (const bool history : {false, true}) {
    const ebook::StepAction back = ebook::BackAction(flag27, flag20, history);
    const ebook::StepAction next = ebook::NextAction(flag27, flag20, history);
    Check((back == ebook::StepAction::kEnableTimer) == (flag27 == '1'));
    Check((next == ebook::StepAction::kEnableTimer) == (flag27 == '1'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const ebook::DevoSettingsValues settings = ebook::ReadDevoSettings(ebook::SettingsText(text));

  CheckFrame(settings.DATA);
  CheckToolbar(settings);
  CheckColour(settings.bgColor);
  CheckColour(settings.txColor);
  CheckStartPage(settings);
  CheckBookmarkKey(settings);
  CheckSteps(settings.DATA);

  // The interval is read only for the automatic advance, and wraps as a 32-bit count.
  if (ebook::DataFlag(settings.DATA, 27) != '1') Check(settings.interval == 0);
  const uint64_t wide = uint64_t{static_cast<uint32_t>(settings.interval)} * 1000u;
  Check(ebook::AdvanceIntervalMs(settings.interval) == static_cast<uint32_t>(wide));

  // The splash's seconds record is a text of its own: the whole input stands for it.
  try {
    Check(ebook::SplashIntervalMs(text) != 0);
  } catch (const ebook::EConvertError&) {
  }

  // Captions and messages reach the screen through the book-text decoding.
  for (const ebook::Bytes& caption : settings.BL) ebook::DecodeBookText(caption);
  for (const ebook::Bytes* message : {&settings.title, &settings.start, &settings.close})
    Check(ebook::DecodeBookText(*message).size() <= message->size());
  return 0;
}
