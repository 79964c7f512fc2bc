#include "viewer/rules/error_box_text.h"

#include <cstring>
#include <filesystem>
#include <new>

#include "units/errors.h"
#include "units/record_errors.h"

namespace ebook {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

namespace {

std::string CreateAdvice(const EFCreateError& error) {
  const std::string folder = std::filesystem::path(error.path()).parent_path().string();
  std::string text = "The folder " + (folder.empty() ? std::string(".") : folder) +
                     " cannot be written to";
  if (error.cause() != 0) text += std::string(" (") + std::strerror(error.cause()) + ")";
  text += ". Free some space there or make it writable, or start the book with TMPDIR set to a "
          "folder that you can write to.";
  return text;
}

}  // namespace

std::string ReaderErrorText(const std::exception& error) {
  std::string text = ErrorBoxText(error.what());
  std::string advice;
  if (const auto* record = dynamic_cast<const EZDecompressionError*>(&error)) {
    advice = RecordErrorAdvice(*record);
  } else if (const auto* create = dynamic_cast<const EFCreateError*>(&error)) {
    advice = CreateAdvice(*create);
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    text = "insufficient memory.";
    advice = "There is not enough memory to open this book; close other programs and start it "
             "again.";
  }
  if (!advice.empty()) text += "\n\n" + advice;
  return text;
}

}  // namespace ebook
