#include "runtime/xz_chunk.h"

#include <lzma.h>

#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace {

// Preset 6: 8 MiB of dictionary covers a whole piece; higher presets only add dictionary.
struct Filters {
  lzma_options_lzma lzma{};
  lzma_filter chain[3]{};

  Filters() {
    lzma_lzma_preset(&lzma, 6);
    chain[0] = {LZMA_FILTER_X86, nullptr};
    chain[1] = {LZMA_FILTER_LZMA2, &lzma};
    chain[2] = {LZMA_VLI_UNKNOWN, nullptr};
  }
};

}  // namespace

std::string PackChunk(std::string_view raw) {
  Filters filters;
  // Incompressible input grows by a little; this bound is liblzma's own.
  std::string packed(lzma_stream_buffer_bound(raw.size()), '\0');
  size_t written = 0;
  const lzma_ret result = lzma_raw_buffer_encode(
      filters.chain, nullptr, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
      reinterpret_cast<uint8_t*>(packed.data()), &written, packed.size());
  if (result != LZMA_OK) throw RuntimePackError("the runtime could not be packed (LZMA error)");
  packed.resize(written);
  return packed;
}

bool UnpackChunk(std::string_view packed, char* out, size_t raw_size) {
  Filters filters;
  size_t read = 0;
  size_t written = 0;
  // The decoder keeps at most the dictionary (8 MiB) whatever the input claims.
  const lzma_ret result = lzma_raw_buffer_decode(
      filters.chain, nullptr, reinterpret_cast<const uint8_t*>(packed.data()), &read, packed.size(),
      reinterpret_cast<uint8_t*>(out), &written, raw_size);
  return (result == LZMA_OK || result == LZMA_STREAM_END) && read == packed.size() &&
         written == raw_size;
}

}  // namespace ebook
