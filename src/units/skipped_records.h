#pragma once
// Page records that extraction had to leave out, and the one message that tells the reader.

#include <cstddef>
#include <string>
#include <vector>

namespace ebook {

struct SkippedRecord {
  std::string name;    // as stored in the archive
  std::string reason;  // why it was not written, for the reader
};

// So many records are named in the message; the rest are counted.
inline constexpr size_t kSkippedRecordsNamed = 10;
// A longer name is cut (at a character's start) and ends in "...".
inline constexpr size_t kSkippedNameShown = 80;

// A record name as a message shows it: a name may hold any byte but 0xB6, and the reader must see
// which record it was, where a NUL or a line break would cut or scramble the message. Control
// bytes are shown as \xNN; past kSkippedNameShown bytes the name is cut and ends in "...".
std::string ShownRecordName(const std::string& name);

// "N page(s) of this book could not be extracted and cannot be shown:" and then one line per
// record, "NAME: reason", for the first kSkippedRecordsNamed, then "... and M more.". Names as
// ShownRecordName gives them. Empty for no records.
std::string SkippedRecordsMessage(const std::vector<SkippedRecord>& skipped);

}  // namespace ebook
