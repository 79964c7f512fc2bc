#pragma once
// The text of the error box that reports an error out of a form's creation.

#include <string>
#include <string_view>

namespace ebook {

// The message with a full stop added, unless it is empty or already ends in "." or another
// character that sorts at or below it (punctuation such as "!" or ")").
std::string ErrorBoxText(std::string_view message);

}  // namespace ebook
