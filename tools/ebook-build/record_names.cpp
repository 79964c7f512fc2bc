#include "ebook-build/record_names.h"

#include "units/archive_format.h"
#include "units/temp_page_folder.h"

namespace ebook {

Bytes RecordNameForPath(std::string_view relative_path) {
  return UpperAsciiLetters(relative_path);
}

std::optional<std::string> RecordNameProblem(std::string_view relative_path) {
  if (relative_path.find(kNameTerminator) != std::string_view::npos) {
    return "the name holds the byte 0xB6, which ends a record name in the book; rename the file";
  }
  for (const char c : relative_path) {
    if (static_cast<unsigned char>(c) < 32 || c == '\x7F') {
      return "the name holds a control character; rename the file";
    }
  }
  if (relative_path.find('\\') != std::string_view::npos) {
    return "the name holds a backslash, which the viewer takes for a folder separator; rename the "
           "file";
  }
  // The viewer trims blanks around every name it walks, so it would look for another name.
  if (relative_path.empty() || relative_path.front() == ' ' || relative_path.back() == ' ') {
    return "the name begins or ends with a blank; rename the file";
  }
  const Bytes name = RecordNameForPath(relative_path);
  // The viewer's walks stop at every start marker, also one made of the name and the markers
  // around it, and an end marker inside a name could end another record's data early.
  const Bytes surrounded = Bytes(kRecordEndMarker) + name + Bytes(kRecordStartMarker);
  if (surrounded.find(kRecordStartMarker) != surrounded.size() - kRecordStartMarker.size() ||
      name.find(kRecordEndMarker) != Bytes::npos) {
    return "the name holds the text \"#1!#\" or \"!2!#\" (or begins with \"1!#\" or ends with "
           "\"#1!\"), which marks records in the book; rename the file";
  }
  if (RecordExtension(name) == kInternalExtension) {
    return "names ending in \".kuve\" are kept for the book's own records; rename the file";
  }
  if (!IsExtractableRecordName(name)) {
    return "the viewer could not extract a file of this name; rename the file";
  }
  return std::nullopt;
}

}  // namespace ebook
