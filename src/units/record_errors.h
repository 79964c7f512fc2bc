#pragma once
// What the reader is told of a record that cannot be read.

#include <string>
#include <string_view>

#include "errors.h"

namespace ebook {

// Why the record could not be read, to follow its name: "its data cannot be inflated (data
// error)", or for a record past the bound "it unpacks to more than 256 MB, the most one record may
// hold".
std::string WhyRecordUnreadable(const EZDecompressionError& error);

// What one of the viewer's own records is for ("the book's settings", "the picture of toolbar
// button 3"); empty for a page or a page's resource.
std::string RecordRole(std::string_view upper_name);

// The reader's whole explanation of a record error: which record (and what it is for), why, and
// what to do. Empty when the error does not name its record.
std::string RecordErrorAdvice(const EZDecompressionError& error);

}  // namespace ebook
