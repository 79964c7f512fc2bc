/*
 * Builds the sentences a reader sees when a record of a book fails to unpack. RecordErrorAdvice
 * joins the record's name, the role RecordRole finds for it and the cause from
 * WhyRecordUnreadable, then picks the remedy by the same error type that decided the cause.
 */
#include "record_errors.h"

#include "archive_format.h"
#include "skipped_records.h"
#include "zlib_inflate.h"

namespace ebook {

std::string WhyRecordUnreadable(const EZDecompressionError& error) {
  if (dynamic_cast<const ERecordTooLarge*>(&error)) {
    return "it unpacks to more than " + MaxRecordContentText() + ", the most one record may hold";
  }
  return std::string("its data cannot be inflated (") + error.what() + ")";
}

std::string RecordRole(std::string_view upper_name) {
  // The comparisons are exact, so a name that was not upper-cased beforehand gets no role.
  if (upper_name == kSettingsRecord) return "the book's settings";
  if (upper_name == kTocRecord) return "the book's table of contents";
  if (upper_name == kLogoRecord) return "the toolbar's logo";
  if (upper_name == kSplashPictureRecord) return "the splash picture";
  if (upper_name == kSplashSecondsRecord) return "the splash duration";
  // B1.KUVE ... B10.KUVE
  if (upper_name.size() >= 7 && upper_name.front() == 'B' && upper_name.ends_with(kInternalExtension)) {
    // The size check of 7 (B, one digit, the five characters of .KUVE) leaves at least one
    // character here. B10.KUVE gives 8 - 1 - 5 = 2, so "10"; B0.KUVE and B01.KUVE match nothing
    // below.
    const std::string_view number = upper_name.substr(1, upper_name.size() - 1 - kInternalExtension.size());
    if (number == "10" || (number.size() == 1 && number[0] >= '1' && number[0] <= '9')) {
      return "the picture of toolbar button " + std::string(number);
    }
  }
  return std::string();
}

std::string RecordErrorAdvice(const EZDecompressionError& error) {
  if (error.record().empty()) return std::string();
  const std::string role = RecordRole(error.record());
  std::string text = "The record " + ShownRecordName(error.record());
  if (!role.empty()) text += " (" + role + ")";
  text += " of this book cannot be read: " + WhyRecordUnreadable(error) + ".";
  if (dynamic_cast<const ERecordTooLarge*>(&error)) {
    text += " The book was not made with ebook-build, or it is damaged; ask its author for a new "
            "copy.";
  } else {
    text += " The book file is damaged or incomplete: copy or download it again, or ask its "
            "author for a new copy.";
  }
  return text;
}

}  // namespace ebook
