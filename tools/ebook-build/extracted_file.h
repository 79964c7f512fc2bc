#pragma once
// A file written out of a book (extract, unpack), removed again if a signal stops the writing.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

class Diagnostics;

// Created and recorded in one step, so that a stop by a signal removes a file it finds half
// written. `exclusive` refuses a file that exists. 0, or the errno of the failure.
int WriteExtractedFile(const std::string& path, std::string_view bytes, bool exclusive = false);

// Creates `folder` with the folders above it; its absolute path, or nullopt after an error that
// says why.
std::optional<std::string> CreateOutputFolder(const std::string& folder, Diagnostics& diagnostics);

}  // namespace ebook
