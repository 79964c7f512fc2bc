#include "runtime_test_pack.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "os/os_files.h"
#include "runtime/runtime_manifest.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"

namespace ebook::testing_support {

std::string MakePackSection(const std::vector<PackFile>& files) {
  static std::vector<std::pair<std::vector<PackFile>, std::string>> made;
  for (const auto& [inputs, section] : made) {
    if (inputs.size() == files.size() &&
        std::equal(
            inputs.begin(), inputs.end(), files.begin(), [](const PackFile& a, const PackFile& b) {
              return a.name == b.name && a.content == b.content && a.executable == b.executable;
            }))
      return section;
  }
  RuntimeManifest manifest;
  std::vector<std::string> pieces;
  for (const PackFile& file : files) {
    RuntimeEntry entry{file.name, file.executable, file.content.size(), {}};
    for (size_t at = 0; at < file.content.size(); at += kRuntimeChunkBytes) {
      const std::string raw = file.content.substr(at, kRuntimeChunkBytes);
      pieces.push_back(PackChunk(raw));
      entry.chunks.push_back({raw.size(), pieces.back().size(), Sha256Hex(raw)});
    }
    manifest.files.push_back(std::move(entry));
  }
  made.emplace_back(files, WriteRuntimePack(WriteManifest(manifest), pieces));
  return made.back().second;
}

std::string NoiseBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() % 64);  // some redundancy
  return bytes;
}

std::vector<PackFile> SampleFiles() {
  // Two pieces long; a pattern that packs fast (noise packs at about 1 MB a second).
  static const std::string two_pieces = [] {
    const std::string block = NoiseBytes(4096, 1);
    std::string bytes;
    for (size_t i = 0; bytes.size() < kRuntimeChunkBytes + 4096; ++i)
      bytes += block + std::to_string(i);
    return bytes;
  }();
  return {{"ebook", "#!/bin/sh\necho viewer\n", true},
          {"lib/libsample.so.1", two_pieces, false},
          {"lib/nss/libmodule.so", "module", false},
          {"resources/empty.pak", "", false},
          {"qt.conf", "[Paths]\nPrefix=.\n", false}};
}

ScratchFolder::ScratchFolder() {
  std::string pattern = SystemTempPath() + "/runtime-test-XXXXXX";
  path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code error;
  // Tests make folders unreadable; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::remove_all(path_, error);
}

}  // namespace ebook::testing_support
