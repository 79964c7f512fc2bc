#include "ebook-build/viewer_program.h"

#include <cstdint>

#include "units/elf_extent.h"

namespace ebook {

namespace {

constexpr std::string_view kElfMagic{"\177ELF"};
// Held reversed, and read through volatile so that the optimiser cannot fold the reversal into
// the marker itself: the builder's own image must never carry it.
volatile const char kReversedMarker[] = "TOHSNEERCS_KOOBE";
constexpr size_t kTypeOffset = 16;  // e_type follows the 16 bytes of e_ident
constexpr unsigned kTypeExecutable = 2;
constexpr unsigned kTypeSharedObject = 3;  // also every position-independent executable

}  // namespace

std::string ViewerMarker() {
  std::string marker;
  for (size_t at = sizeof kReversedMarker - 1; at > 0; --at) marker += kReversedMarker[at - 1];
  return marker;
}

std::optional<std::string> ViewerProgramProblem(std::string_view file) {
  const size_t image_end = ElfImageEnd(file);
  if (file.substr(0, kElfMagic.size()) != kElfMagic || image_end == 0 ||
      file.size() < kTypeOffset + 2) {
    return "not a viewer program: not an ELF executable";
  }
  const bool big_endian = file[5] == 2;
  const unsigned first = static_cast<unsigned char>(file[kTypeOffset]);
  const unsigned second = static_cast<unsigned char>(file[kTypeOffset + 1]);
  const unsigned type = big_endian ? (first << 8) | second : (second << 8) | first;
  if (type != kTypeExecutable && type != kTypeSharedObject) {
    return "not a viewer program: an ELF file, but not an executable";
  }
  if (file.substr(0, image_end).find(ViewerMarker()) == std::string_view::npos) {
    return "not a viewer program: an executable, but not the ebook viewer (build the viewer "
           "'ebook' and give it with --viewer)";
  }
  return std::nullopt;
}

}  // namespace ebook
