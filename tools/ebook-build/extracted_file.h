#pragma once
// A file written out of a book (extract, unpack), removed again if a signal stops the writing.

#include <string>
#include <string_view>

namespace ebook {

// Created and recorded in one step, so that a stop by a signal removes a file it finds half
// written. `exclusive` refuses a file that exists. 0, or the errno of the failure.
int WriteExtractedFile(const std::string& path, std::string_view bytes, bool exclusive = false);

}  // namespace ebook
