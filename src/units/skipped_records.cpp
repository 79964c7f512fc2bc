#include "skipped_records.h"

#include <cstdio>

namespace ebook {

namespace {

bool IsUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::string ShownRecordName(const std::string& name) {
  size_t length = name.size();
  bool cut = false;
  if (length > kSkippedNameShown) {
    length = kSkippedNameShown;
    while (length > 0 && IsUtf8Continuation(static_cast<unsigned char>(name[length]))) --length;
    cut = true;
  }
  std::string shown;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (cut) shown += "...";
  return shown;
}

std::string SkippedRecordsMessage(const std::vector<SkippedRecord>& skipped) {
  if (skipped.empty()) return std::string();
  std::string text = std::to_string(skipped.size()) + (skipped.size() == 1 ? " page" : " pages") +
                     " of this book could not be extracted and cannot be shown:";
  for (size_t i = 0; i < skipped.size() && i < kSkippedRecordsNamed; ++i) {
    text += "\n" + ShownRecordName(skipped[i].name) + ": " + skipped[i].reason;
  }
  if (skipped.size() > kSkippedRecordsNamed) {
    text += "\n... and " + std::to_string(skipped.size() - kSkippedRecordsNamed) + " more.";
  }
  return text;
}

}  // namespace ebook
