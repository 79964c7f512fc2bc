#include "runtime/runtime_pack.h"

#include <cstring>

#include "runtime/runtime_pack_error.h"
#include "runtime/sha256.h"

namespace ebook {

namespace {

constexpr char kMagic[8] = {'E', 'B', 'O', 'O', 'K', 'R', 'T', 0x01};
constexpr size_t kHeaderBytes = 16;
constexpr uint64_t kMaxManifestBytes = uint64_t{64} << 20;

}  // namespace

RuntimePack ReadRuntimePack(std::string_view section) {
  if (section.size() < kHeaderBytes || std::memcmp(section.data(), kMagic, sizeof kMagic) != 0)
    throw RuntimePackError("the book carries no runtime of this version");
  uint64_t manifest_bytes = 0;
  for (int i = 7; i >= 0; --i)
    manifest_bytes = (manifest_bytes << 8) | static_cast<unsigned char>(section[8 + i]);
  if (manifest_bytes > kMaxManifestBytes || manifest_bytes > section.size() - kHeaderBytes)
    throw RuntimePackError("the book's runtime is cut short");
  RuntimePack pack;
  pack.manifest_text = section.substr(kHeaderBytes, manifest_bytes);
  pack.manifest = ParseManifest(pack.manifest_text);
  pack.hash = Sha256Hex(pack.manifest_text);
  std::string_view data = section.substr(kHeaderBytes + manifest_bytes);
  pack.pieces.reserve(pack.manifest.files.size());
  for (const RuntimeEntry& file : pack.manifest.files) {
    std::vector<std::string_view>& pieces = pack.pieces.emplace_back();
    for (const RuntimeChunk& chunk : file.chunks) {
      if (chunk.packed_size > data.size())
        throw RuntimePackError("the book's runtime is cut short");
      pieces.push_back(data.substr(0, chunk.packed_size));
      data.remove_prefix(chunk.packed_size);
    }
  }
  if (!data.empty()) throw RuntimePackError("the book's runtime has bytes its list does not name");
  return pack;
}

std::string WriteRuntimePack(const std::string& manifest_text,
                             const std::vector<std::string>& pieces) {
  std::string section(kMagic, sizeof kMagic);
  for (int i = 0; i < 8; ++i)
    section.push_back(static_cast<char>((uint64_t{manifest_text.size()} >> (8 * i)) & 0xff));
  section += manifest_text;
  for (const std::string& piece : pieces) section += piece;
  return section;
}

}  // namespace ebook
