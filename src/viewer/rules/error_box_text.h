#pragma once
// The text of the error box that reports an error out of a form's creation.

#include <exception>
#include <string>
#include <string_view>

namespace ebook {

// The message with a full stop added, unless it is empty or already ends in "." or another
// character that sorts at or below it (punctuation such as "!" or ")").
std::string ErrorBoxText(std::string_view message);

// The error box's whole text for `error`: its message as ErrorBoxText gives it, then, after an
// empty line, what the reader needs to act on it where the message alone does not say: which
// record of the book could not be read and what to do, or which folder could not be written to
// and why.
std::string ReaderErrorText(const std::exception& error);

}  // namespace ebook
