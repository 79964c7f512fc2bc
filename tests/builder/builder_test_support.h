#pragma once
// Fixtures for the builder's tests: throw-away folders, book folders written from tables, small
// pictures and a stand-in viewer program.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "units/byte_text.h"

namespace ebook::testing_support {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

 private:
  std::string path_;
};

// relative path -> content; subfolders are created as needed.
using FolderFiles = std::map<std::string, Bytes>;
void WriteFiles(const std::string& folder, const FolderFiles& files);
void WriteFile(const std::string& path, std::string_view bytes);
Bytes ReadFile(const std::string& path);
// Every file below `folder`, "/"-separated relative paths, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

// A valid bottom-up BMP: `bits` 24 (no palette) or 8 (a 256-colour palette).
Bytes MakeBmp(int width, int height, int bits = 24);

// The smallest 64-bit ELF file of the given type (2 an executable, 3 a shared object or
// position-independent executable, 1 an object file): its header and one loadable segment that
// covers the whole file, `content` included, so that its image ends where the file ends.
Bytes MakeElf(uint16_t type, std::string_view content);

// A stand-in for the viewer: an ELF executable whose image holds the viewer's marker, free of
// record markers.
Bytes MakeFakeViewer();
inline const Bytes kFakeViewer = MakeFakeViewer();

// A small but complete book folder: settings, outline, pages in a subfolder, pictures.
FolderFiles SampleFolder();

struct RunResult {
  int code = 0;
  std::string out;
  std::string err;
};
// Runs ebook-build's command line in this process.
RunResult RunBuilder(const std::vector<std::string>& args);

// The contents tree of a built book, one "depth caption | page" line per node, in reading order.
std::vector<std::string> BuiltContents(const std::string& book);

}  // namespace ebook::testing_support
