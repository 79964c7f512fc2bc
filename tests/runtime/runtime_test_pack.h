#pragma once
// Packs made in the tests with the same code the builder uses.

#include <string>
#include <vector>

#include "runtime/runtime_pack.h"

namespace ebook::testing_support {

struct PackFile {
  std::string name;
  std::string content;
  bool executable = false;
};

// The pack's section bytes (keep them alive while the pack's views are used).
std::string MakePackSection(const std::vector<PackFile>& files);

// A few files, one of them two pieces long, one empty, one in a folder two levels down.
std::vector<PackFile> SampleFiles();

// Bytes that do not compress to nothing.
std::string NoiseBytes(size_t size, unsigned seed);

// A fresh folder below the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ebook::testing_support
