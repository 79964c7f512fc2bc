#include "ebook-build/data_flag_checks.h"

#include "ebook-build/setting_line.h"
#include "settings/data_positions.h"
#include "settings/settings_text.h"

namespace ebook {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool HasValue(const DataPositionMeaning& meaning, char digit) {
  for (const DataValue& value : meaning.values) {
    if (value.digit == digit) return true;
  }
  return false;
}

// "position 18 (how pages reach the engine): 0 served, 1 extracted to a folder; here 7"
std::string DescribeMisuse(const DataPositionMeaning& meaning, char digit) {
  std::string text =
      "position " + std::to_string(meaning.position) + " (" + std::string(meaning.what) + "): ";
  bool first = true;
  for (const DataValue& value : meaning.values) {
    if (!first) text += ", ";
    first = false;
    text += value.digit;
    text += ' ';
    text += value.meaning;
  }
  return text + "; here " + digit;
}

// Bytes that are not printable are shown by their code, so the message stays one readable line.
std::string ShowCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 32 && byte < 127) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

void CheckDataFlags(const std::string& path, std::string_view settings_text,
                    Diagnostics& diagnostics) {
  const SettingsText settings(settings_text);
  const auto found = settings.Find("cSettings", "DATA");
  if (!found || found->empty()) return;
  const std::string_view data = *found;
  const int line = SettingLine(settings_text, "cSettings", "DATA");

  std::string not_digits;
  size_t shown = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (IsDigit(data[i])) continue;
    // A handful is enough to see what went wrong.
    if (++shown > 5) {
      not_digits += ", ...";
      break;
    }
    if (!not_digits.empty()) not_digits += ", ";
    not_digits += ShowCharacter(data[i]) + " at position " + std::to_string(i + 1);
  }
  if (!not_digits.empty()) {
    diagnostics.error(
        path, line,
        "DATA is written with digits only, one for each feature; it holds " + not_digits);
  }

  const size_t wanted = static_cast<size_t>(kDataLength);
  if (data.size() < wanted) {
    diagnostics.warning(path, line,
                        "DATA has " + std::to_string(data.size()) +
                            " positions; the viewer reads " + std::to_string(kDataLength) +
                            ", and takes positions " + std::to_string(data.size() + 1) + " to " +
                            std::to_string(kDataLength) + " as unset");
  } else if (data.size() > wanted) {
    diagnostics.warning(path, line,
                        "DATA has " + std::to_string(data.size()) +
                            " positions; the viewer reads " + std::to_string(kDataLength) +
                            " and ignores the rest");
  }

  for (const DataPositionMeaning& meaning : DataPositionMeanings()) {
    const size_t at = static_cast<size_t>(meaning.position) - 1;
    if (at >= data.size() || !IsDigit(data[at]) || HasValue(meaning, data[at])) continue;
    diagnostics.warning(path, line, "DATA " + DescribeMisuse(meaning, data[at]));
  }
}

}  // namespace ebook
