/*
 * Checks BMP files and decodes them to 0xAARRGGBB pixels, shrinking them to a given bound as they
 * are read. ReadLayout checks the headers against the file and fills a Layout; the palette and the
 * plain pixel rows are then read without further bounds checks, while WalkRuns checks run-length
 * data as it goes. Problems travel as text in an optional, where nullopt means none, and
 * DecodeBitmap throws them as BitmapError. BitmapProblem does the same checks without storing a
 * pixel.
 */
#include "os/bitmap_reader.h"

#include <algorithm>
#include <bit>

#include "os/bitmap_header.h"

namespace ebook {
namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3;

uint32_t U16(std::string_view bytes, uint64_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t U32(std::string_view bytes, uint64_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

bool KnownInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// What the headers say, checked against the file; the runs of a run-length picture are walked
// apart.
struct Layout {
  uint64_t width = 0;
  // Kept without its sign; top_down remembers that it was negative.
  uint64_t height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint64_t pixel_offset = 0;
  uint64_t row_bytes = 0;
  std::vector<uint32_t> palette;     // 0xFFRRGGBB
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// Returns the problem, or nullopt when the layout can be used. `out` may already be filled when
// the last check fails, so it counts only after nullopt.
std::optional<std::string> ReadLayout(std::string_view file, Layout& out) {
  const uint64_t size = file.size();
  if (size < 2 || file[0] != 'B' || file[1] != 'M') {
    return std::string("not a Windows BMP picture (it does not begin with \"BM\")");
  }
  // These 26 bytes cover the file header and the whole core header, so the reads below stay inside
  // the file.
  if (size < kFileHeaderSize + 12) return std::string("the BMP headers are cut short");
  const uint32_t declared_size = U32(file, 2);
  const uint64_t pixel_offset = U32(file, 10);
  const uint32_t header_size = U32(file, 14);
  // Some writers leave the declared size 0; any other value must be the file's.
  if (declared_size != 0 && declared_size != size) {
    return "the BMP header declares " + std::to_string(declared_size) + " bytes but the file has " +
           std::to_string(size);
  }
  if (header_size != kCoreHeaderSize && !KnownInfoHeaderSize(header_size)) {
    return "unknown BMP information header size " + std::to_string(header_size);
  }
  // From here on the whole header is in the file. The smallest information header ends at byte 54,
  // past the last fixed field read below (bytes 46 to 49).
  if (kFileHeaderSize + header_size > size) return std::string("the BMP headers are cut short");

  int64_t width = 0;
  int64_t height = 0;
  uint32_t planes = 0;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint64_t colours_used = 0;
  uint64_t palette_entry = 4;
  if (header_size == kCoreHeaderSize) {  // the old OS/2 header
    width = U16(file, 18);
    height = U16(file, 20);
    planes = U16(file, 22);
    bits = U16(file, 24);
    // Core header palettes have no fourth, unused byte per colour.
    palette_entry = 3;
  } else {
    // Signed, unlike the core header's lengths: a negative height marks rows stored from the top
    // down.
    width = static_cast<int32_t>(U32(file, 18));
    height = static_cast<int32_t>(U32(file, 22));
    planes = U16(file, 26);
    bits = U16(file, 28);
    compression = U32(file, 30);
    colours_used = U32(file, 46);
  }
  if (width <= 0 || height == 0) return std::string("the BMP picture has no pixels");
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  // Cannot overflow: the width is below 2^31 and the rows are at most 2^31. The limit is checked
  // before anything is allocated for the picture.
  const uint64_t pixels = static_cast<uint64_t>(width) * rows;
  if (pixels > kMaxBitmapPixels) {
    return "the BMP picture has " + std::to_string(pixels) +
           " pixels, more than the viewer loads (" + std::to_string(kMaxBitmapPixels) + ")";
  }
  if (planes != 1) return std::string("the BMP header gives a plane count other than 1");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return "unsupported BMP colour depth of " + std::to_string(bits) + " bits";
  }
  const bool run_length = compression == kRunLength8 || compression == kRunLength4;
  const bool bit_fields = compression == kBitFields;
  if (compression > kBitFields) return std::string("unsupported BMP compression");
  if ((compression == kRunLength8 && bits != 8) || (compression == kRunLength4 && bits != 4) ||
      (bit_fields && bits != 16 && bits != 32)) {
    return std::string("the BMP compression does not fit its colour depth");
  }
  if (height < 0 && run_length) return std::string("a run-length BMP cannot be stored top-down");

  uint64_t tables = kFileHeaderSize + header_size;
  if (bit_fields && header_size == 40) tables += 12;  // three colour masks follow the header
  if (tables > size) return std::string("the BMP headers are cut short");
  uint64_t palette_size = 0;
  if (bits <= 8) {
    // A 4-bit picture has at most 16 colours, and a count of 0 in the header stands for all 16.
    const uint64_t most = uint64_t{1} << bits;
    if (colours_used > most) return std::string("the BMP palette is larger than its colour depth");
    palette_size = colours_used == 0 ? most : colours_used;
  }
  const uint64_t palette_at = tables;
  tables += palette_size * palette_entry;
  // Together with the next check this proves that the masks and the palette lie inside the file,
  // so the loops below read them unchecked. A gap between the tables and the pixels is allowed.
  if (pixel_offset < tables) return std::string("the BMP pixels start inside its headers");
  if (pixel_offset > size) return std::string("the BMP pixels start after the end of the file");

  out.width = static_cast<uint64_t>(width);
  out.height = rows;
  out.top_down = height < 0;
  out.bits = bits;
  out.compression = compression;
  out.pixel_offset = pixel_offset;
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  out.row_bytes = (out.width * bits + 31) / 32 * 4;
  out.palette.clear();
  for (uint64_t i = 0; i < palette_size; ++i) {
    const uint64_t at = palette_at + i * palette_entry;
    const auto byte = [&](uint64_t k) {
      return static_cast<uint32_t>(static_cast<unsigned char>(file[at + k]));
    };
    // Stored as blue, green, red; a fourth byte is ignored and each entry is made opaque.
    out.palette.push_back(0xFF000000u | byte(2) << 16 | byte(1) << 8 | byte(0));
  }
  if (bit_fields) {
    // Byte 54 serves both cases: the masks follow a 40-byte header there, and longer headers hold
    // them as fields at the same place.
    const uint64_t masks_at = kFileHeaderSize + 40;
    for (int i = 0; i < 3; ++i) out.masks[i] = U32(file, masks_at + 4 * i);
    if (header_size >= 56) out.masks[3] = U32(file, masks_at + 12);
  } else if (bits == 16) {
    // Without masks in the file, 16 bits mean five per channel, with the top bit unused.
    out.masks[0] = 0x7C00, out.masks[1] = 0x03E0, out.masks[2] = 0x001F;
  } else if (bits == 32) {
    out.masks[0] = 0xFF0000, out.masks[1] = 0xFF00, out.masks[2] = 0xFF;
  }
  if (run_length) return std::nullopt;  // the runs decide their own length

  const uint64_t room = size - pixel_offset;
  // Dividing is fine because a row has at least 4 bytes. With 1000 bytes left and 16-byte rows, 62
  // rows fit; a picture of 63 is refused, although part of its last row is there.
  if (out.row_bytes > room || rows > room / out.row_bytes) {
    return "the BMP pixels need " + std::to_string(out.row_bytes) + " bytes per row for " +
           std::to_string(rows) + " rows, more than the file holds";
  }
  return std::nullopt;
}

// Walks the runs of a run-length picture, handing every pixel it sets (x, row from the bottom,
// palette index) to `put`. A run or a step that leaves the picture, or a run cut short by the
// end of the file, is a problem; a picture whose runs end early is clear for the rest.
template <class Put>
std::optional<std::string> WalkRuns(std::string_view file, const Layout& layout, const Put& put) {
  const bool four = layout.compression == kRunLength4;
  const uint64_t size = file.size();
  const auto byte = [&](uint64_t at) { return static_cast<unsigned char>(file[at]); };
  const std::string outside = "a run of the BMP leaves the picture";
  uint64_t x = 0;
  uint64_t y = 0;
  uint64_t at = layout.pixel_offset;
  // Each turn takes at least two bytes, so the walk ends. Running out of file between runs is
  // accepted, with or without an end mark.
  while (at + 2 <= size) {
    const unsigned count = byte(at);
    const unsigned value = byte(at + 1);
    at += 2;
    if (count > 0) {
      // Checked before the first `put`, so receivers may index by x and y without checks of their
      // own. After the last row's end mark y equals the height, which is harmless until a pixel
      // follows.
      if (y >= layout.height || x + count > layout.width) return outside;
      for (unsigned i = 0; i < count; ++i) {
        // In 4-bit pictures the two halves of the byte alternate: count 5 with value 0x12 gives 1,
        // 2, 1, 2, 1.
        const unsigned index = four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value;
        put(x + i, y, index);
      }
      x += count;
      continue;
    }
    if (value == 0) {  // end of a row
      x = 0;
      ++y;
    } else if (value == 1) {  // end of the picture
      return std::nullopt;
    } else if (value == 2) {  // a step right and up
      if (at + 2 > size) return std::string("the runs of the BMP are cut short");
      x += byte(at);
      y += byte(at + 1);
      at += 2;
      // Landing exactly on the right or upper edge is allowed, since no pixel is set there; a run
      // that follows is checked itself.
      if (x > layout.width || y > layout.height) return outside;
    } else {  // `value` pixels as they stand, padded to a 16-bit boundary
      // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, and the step at the end skips a fourth as
      // padding. Padding missing at the end of the file only ends the loop.
      const uint64_t data = four ? (value + 1) / 2 : value;
      if (at + data > size) return std::string("the runs of the BMP are cut short");
      if (y >= layout.height || x + value > layout.width) return outside;
      for (unsigned i = 0; i < value; ++i) {
        const unsigned packed = byte(at + (four ? i / 2 : i));
        put(x + i, y, four ? (i % 2 == 0 ? packed >> 4 : packed & 0xF) : packed);
      }
      x += value;
      at += data + (data % 2);
    }
  }
  return std::nullopt;
}

// A channel of `mask`'s width as 8 bits, by shifting, as the engine's own decoder does it.
uint32_t Channel(uint32_t value, uint32_t mask) {
  // A zero mask has no lowest set bit, and the shift by 32 that would follow is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::bit_width(mask >> shift);
  const uint32_t channel = (value & mask) >> shift;
  // For mask 0x7C00 the shift is 10 and the width 5, so a full channel of 31 becomes 31 << 3 =
  // 248, not 255. Wider channels lose their low bits.
  return width >= 8 ? channel >> (width - 8) : channel << (8 - width) & 0xFF;
}

// Without an alpha mask the pixel is opaque.
uint32_t Colour(const Layout& layout, uint32_t value) {
  const uint32_t alpha = layout.masks[3] != 0 ? Channel(value, layout.masks[3]) : 0xFF;
  return alpha << 24 | Channel(value, layout.masks[0]) << 16 |
         Channel(value, layout.masks[1]) << 8 | Channel(value, layout.masks[2]);
}

// The header may declare fewer colours than the depth allows, so an index can lie past the
// palette; it is painted opaque black.
uint32_t PaletteColour(const Layout& layout, uint32_t index) {
  return index < layout.palette.size() ? layout.palette[index] : 0xFF000000u;
}

// The stored pixel of a picture without runs.
uint32_t StoredPixel(std::string_view file, const Layout& layout, uint64_t x, uint64_t row) {
  // `row` counts in file order, so the caller has already turned bottom-up pictures over.
  const uint64_t line = layout.pixel_offset + row * layout.row_bytes;
  const auto byte = [&](uint64_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(file[line + at]));
  };
  switch (layout.bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
      return PaletteColour(layout, byte(x / 8) >> (7 - x % 8) & 1);
    case 4:
      return PaletteColour(layout, x % 2 == 0 ? byte(x / 2) >> 4 : byte(x / 2) & 0xF);
    case 8:
      return PaletteColour(layout, byte(x));
    case 16:
      return Colour(layout, byte(2 * x) | byte(2 * x + 1) << 8);
    case 24:
      return 0xFF000000u | byte(3 * x + 2) << 16 | byte(3 * x + 1) << 8 | byte(3 * x);
    default:
      return Colour(layout, byte(4 * x) | byte(4 * x + 1) << 8 | byte(4 * x + 2) << 16 |
                                byte(4 * x + 3) << 24);
  }
}

// The one target position that samples source position `s` (of `S`), or -1: target `t` of `T`
// samples floor(t * S / T), and T <= S.
int64_t TargetOf(uint64_t s, uint64_t S, uint64_t T) {
  // Rounds s * T / S up, giving the first target whose sample is not before `s`; the next line
  // tests whether it is exactly `s`. With S = 10 and T = 4 the samples are 0, 2, 5 and 7: s = 5
  // gives target 2, while s = 6 gives target 3, which samples 7, so -1.
  const uint64_t t = (s * T + S - 1) / S;
  return t < T && t * S / T == s ? static_cast<int64_t>(t) : -1;
}

}  // namespace

std::optional<std::string> BitmapProblem(std::string_view file) {
  Layout layout;
  if (auto problem = ReadLayout(file, layout)) return problem;
  // Run-length data can only be judged by walking it, so it is walked with a receiver that drops
  // the pixels.
  if (layout.compression == kRunLength8 || layout.compression == kRunLength4)
    return WalkRuns(file, layout, [](uint64_t, uint64_t, unsigned) {});
  return std::nullopt;
}

std::optional<BitmapSize> StoredBitmapSize(std::string_view file) {
  if (BitmapProblem(file)) return std::nullopt;
  Layout layout;
  // The result can be ignored because the same check has just passed on the same bytes.
  ReadLayout(file, layout);
  return BitmapSize{static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height)};
}

// Keeps the proportions and never enlarges, which TargetOf relies on. A bound of 0 counts as 1, so
// no side of a shrunk picture becomes 0.
BitmapSize FitWithin(BitmapSize stored, BitmapSize most) {
  most.width = std::max(most.width, 1u);
  most.height = std::max(most.height, 1u);
  if (stored.width <= most.width && stored.height <= most.height) return stored;
  const uint64_t w = stored.width;
  const uint64_t h = stored.height;
  // The side that is the tighter fit takes its whole bound, the other its share.
  if (w * most.height >= h * most.width) {
    // 4000 x 1000 within 800 x 600: 4000 * 600 is more than 1000 * 800, so the width becomes 800
    // and the height 1000 * 800 / 4000 = 200. Very flat pictures keep at least one row.
    return {most.width, static_cast<uint32_t>(std::max<uint64_t>(1, h * most.width / w))};
  }
  return {static_cast<uint32_t>(std::max<uint64_t>(1, w * most.height / h)), most.height};
}

// Picks one stored pixel for each target pixel, without blending, so memory is needed for the
// shrunk size only.
DecodedBitmap DecodeBitmap(std::string_view file, BitmapSize most) {
  Layout layout;
  if (auto problem = ReadLayout(file, layout)) throw BitmapError(*problem);
  DecodedBitmap decoded;
  decoded.size =
      FitWithin({static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height)}, most);
  decoded.has_alpha = layout.masks[3] != 0;
  const uint64_t tw = decoded.size.width;
  const uint64_t th = decoded.size.height;
  if (layout.compression == kRunLength8 || layout.compression == kRunLength4) {
    // What no run sets stays clear, as the engine's own decoder leaves it.
    decoded.has_alpha = true;
    decoded.pixels.assign(tw * th, 0);
    // Runs arrive in file order, so each pixel is sent to the target that samples it, or dropped
    // when none does. Rows count from the bottom and are turned over here.
    auto problem = WalkRuns(file, layout, [&](uint64_t x, uint64_t y, unsigned index) {
      const int64_t tx = TargetOf(x, layout.width, tw);
      const int64_t ty = TargetOf(layout.height - 1 - y, layout.height, th);
      if (tx >= 0 && ty >= 0)
        decoded.pixels[static_cast<uint64_t>(ty) * tw + static_cast<uint64_t>(tx)] =
            PaletteColour(layout, index);
    });
    if (problem) throw BitmapError(*problem);
    return decoded;
  }
  decoded.pixels.resize(tw * th);
  for (uint64_t ty = 0; ty < th; ++ty) {
    // The same rounding as in TargetOf, so both kinds of picture sample the same positions: 10
    // rows shrunk to 4 use rows 0, 2, 5 and 7 from the top.
    const uint64_t sy = ty * layout.height / th;
    // In a bottom-up picture of 10 rows, row 2 from the top is stored as row 7.
    const uint64_t row = layout.top_down ? sy : layout.height - 1 - sy;
    uint32_t* line = decoded.pixels.data() + ty * tw;
    for (uint64_t tx = 0; tx < tw; ++tx)
      line[tx] = StoredPixel(file, layout, tx * layout.width / tw, row);
  }
  return decoded;
}

}  // namespace ebook
