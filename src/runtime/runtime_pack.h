#pragma once
// A packed runtime as a portable book carries it, in an ELF section of the book's launcher:
//   "EBOOKRT" 0x01, the manifest's length (8 bytes, little-endian), the manifest's text, then the
//   packed pieces of every file in the manifest's order, nothing else.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime_manifest.h"

namespace ebook {

// The section of the launcher that holds the pack.
inline constexpr char kRuntimeSectionName[] = ".ebook-runtime";
// The manifest's copy inside an unpacked runtime folder; its hash is the folder's name.
inline constexpr char kRuntimeManifestFile[] = ".ebook-runtime";

struct RuntimePack {
  std::string_view manifest_text;
  RuntimeManifest manifest;
  std::string hash;  // SHA-256 of manifest_text, hex
  // Where each file's pieces start in `data`: pieces[file][chunk].
  std::vector<std::vector<std::string_view>> pieces;
};

// Reads a pack; every size is checked against `section`. Throws RuntimePackError.
RuntimePack ReadRuntimePack(std::string_view section);

// The section's bytes for a manifest and the packed pieces in its order.
std::string WriteRuntimePack(const std::string& manifest_text,
                             const std::vector<std::string>& pieces);

}  // namespace ebook
