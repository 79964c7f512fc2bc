// Arbitrary settings texts: the parse and every typed look-up, and the colour texts of the values.
#include <cstdint>
#include <string>

#include "settings/colour_text.h"
#include "settings/devo_settings.h"
#include "settings/integer_text.h"
#include "settings/settings_text.h"
#include "units/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const ebook::SettingsText settings(text);
  const ebook::DevoSettingsValues values = ebook::ReadDevoSettings(settings);
  for (int position = -1; position < 40; ++position) ebook::DataFlag(values.DATA, position);
  for (const ebook::Bytes& colour : {values.bgColor, values.txColor}) {
    try {
      ebook::ColourFromText(colour);
    } catch (const ebook::EConvertError&) {
    }
  }
  ebook::ParseSettingInteger(text);
  return 0;
}
