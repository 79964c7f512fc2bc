#include "ebook-build/bmp_check.h"

namespace ebook {

std::optional<std::string> BmpProblem(std::string_view file) {
  return BitmapProblem(file);
}

std::optional<std::string> BmpSizeWarning(std::string_view file, BitmapSize drawn) {
  const std::optional<BitmapSize> stored = StoredBitmapSize(file);
  if (!stored || stored->pixels() <= kFarLargerFactor * FitWithin(*stored, drawn).pixels())
    return std::nullopt;
  const BitmapSize shown = FitWithin(*stored, drawn);
  return "the picture is " + std::to_string(stored->width) + " x " +
         std::to_string(stored->height) + " pixels but is drawn at most " +
         std::to_string(shown.width) + " x " + std::to_string(shown.height) +
         ": the viewer decodes it down to that size";
}

}  // namespace ebook
