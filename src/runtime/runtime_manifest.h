#pragma once
// The list of a runtime's files: names, modes, sizes and the hash of every packed piece. Its text
// is what the runtime's hash is taken of, so two runtimes with the same hash hold the same bytes.
//
//   ebook-runtime 1
//   file <755|644> <size> <name>
//   chunk <raw size> <packed size> <sha256 of the raw bytes>
//   ...
//
// A file's chunks follow its line, in order, and add up to its size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// A file is cut into pieces of this size (the last one smaller), packed and unpacked in parallel.
inline constexpr uint64_t kRuntimeChunkBytes = uint64_t{8} << 20;
// Bounds a damaged or hostile manifest cannot pass.
inline constexpr uint64_t kMaxRuntimeChunkBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxRuntimeBytes = uint64_t{4} << 30;
inline constexpr size_t kMaxRuntimeFiles = 100000;

struct RuntimeChunk {
  uint64_t raw_size = 0;
  uint64_t packed_size = 0;
  std::string sha256;  // of the raw bytes, 64 lower-case hex digits
};

struct RuntimeEntry {
  std::string name;  // relative, "/"-separated, no "." or ".." parts
  bool executable = false;
  uint64_t size = 0;
  std::vector<RuntimeChunk> chunks;
};

struct RuntimeManifest {
  std::vector<RuntimeEntry> files;
};

std::string WriteManifest(const RuntimeManifest& manifest);
// The bytes of all its files, unpacked.
uint64_t RuntimeBytes(const RuntimeManifest& manifest);
// Throws RuntimePackError naming the first line that breaks a rule.
RuntimeManifest ParseManifest(std::string_view text);

// A name that stays inside the folder it is unpacked into.
bool IsSafeRuntimeName(std::string_view name);

}  // namespace ebook
