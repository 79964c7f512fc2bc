#include "ebook-build/bmp_check.h"

#include <cstdint>

#include "platform/bitmap_header.h"

namespace ebook {

namespace {

constexpr uint64_t kFileHeaderSize = 14;

uint32_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t U32(std::string_view bytes, size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

int32_t S32(std::string_view bytes, size_t at) {
  return static_cast<int32_t>(U32(bytes, at));
}

bool KnownInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

std::optional<std::string> BmpProblem(std::string_view file) {
  const uint64_t size = file.size();
  if (size < 2 || file[0] != 'B' || file[1] != 'M') {
    return std::string("not a Windows BMP picture (it does not begin with \"BM\")");
  }
  if (size < kFileHeaderSize + 12) return std::string("the BMP headers are cut short");
  const uint32_t declared_size = U32(file, 2);
  const uint64_t pixel_offset = U32(file, 10);
  const uint32_t header_size = U32(file, 14);
  // Some writers leave the declared size 0; any other value must be the file's.
  if (declared_size != 0 && declared_size != size) {
    return "the BMP header declares " + std::to_string(declared_size) + " bytes but the file has " +
           std::to_string(size);
  }
  if (header_size != 12 && !KnownInfoHeaderSize(header_size)) {
    return "unknown BMP information header size " + std::to_string(header_size);
  }
  if (kFileHeaderSize + header_size > size) return std::string("the BMP headers are cut short");

  int64_t width = 0;
  int64_t height = 0;
  uint32_t planes = 0;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint64_t colours_used = 0;
  uint64_t palette_entry = 4;
  if (header_size == 12) {  // the old OS/2 header
    width = U16(file, 18);
    height = U16(file, 20);
    planes = U16(file, 22);
    bits = U16(file, 24);
    palette_entry = 3;
  } else {
    width = S32(file, 18);
    height = S32(file, 22);
    planes = U16(file, 26);
    bits = U16(file, 28);
    compression = U32(file, 30);
    colours_used = U32(file, 46);
  }
  if (width <= 0 || height == 0) return std::string("the BMP picture has no pixels");
  const uint64_t pixels =
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height < 0 ? -height : height);
  if (pixels > kMaxBitmapPixels) {
    return "the BMP picture has " + std::to_string(pixels) +
           " pixels, more than the viewer loads (" + std::to_string(kMaxBitmapPixels) + ")";
  }
  if (planes != 1) return std::string("the BMP header gives a plane count other than 1");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return "unsupported BMP colour depth of " + std::to_string(bits) + " bits";
  }
  const bool run_length = compression == 1 || compression == 2;
  const bool bit_fields = compression == 3;
  if (compression > 3) return std::string("unsupported BMP compression");
  if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (bit_fields && bits != 16 && bits != 32)) {
    return std::string("the BMP compression does not fit its colour depth");
  }
  if (height < 0 && run_length) return std::string("a run-length BMP cannot be stored top-down");

  uint64_t tables = kFileHeaderSize + header_size;
  if (bit_fields && header_size == 40) tables += 12;  // three colour masks follow the header
  if (bits <= 8) {
    const uint64_t most = uint64_t{1} << bits;
    if (colours_used > most) return std::string("the BMP palette is larger than its colour depth");
    tables += (colours_used == 0 ? most : colours_used) * palette_entry;
  }
  if (pixel_offset < tables) return std::string("the BMP pixels start inside its headers");
  if (pixel_offset > size) return std::string("the BMP pixels start after the end of the file");
  if (run_length) return std::nullopt;  // the runs decide their own length

  const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const uint64_t room = size - pixel_offset;
  if (row > room || rows > room / row) {
    return "the BMP pixels need " + std::to_string(row) + " bytes per row for " +
           std::to_string(rows) + " rows, more than the file holds";
  }
  return std::nullopt;
}

}  // namespace ebook
