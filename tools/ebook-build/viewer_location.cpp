#include "ebook-build/viewer_location.h"

#include <filesystem>
#include <system_error>

#include "ebook-build/book_build.h"
#include "os/os_files.h"

// The installed viewer relative to the installed builder; CMake computes it from the install
// folders, so that both follow them.
#ifndef EBOOK_VIEWER_FROM_BUILDER
#define EBOOK_VIEWER_FROM_BUILDER "../libexec/ebook/ebook"
#endif

namespace ebook {

namespace fs = std::filesystem;

std::vector<std::string> ViewerPlaces(const std::string& builder_folder) {
  const fs::path folder(builder_folder);
  return {(folder / EBOOK_VIEWER_FROM_BUILDER).lexically_normal().string(),
          (folder / "ebook").lexically_normal().string()};
}

std::string FindViewer(const std::string& builder_folder) {
  const std::vector<std::string> places = ViewerPlaces(builder_folder);
  for (const std::string& place : places) {
    std::error_code error;
    if (fs::is_regular_file(place, error)) return place;
  }
  return places.back();
}

std::string DefaultViewerPath() {
  return FindViewer(ProgramFolder());
}

}  // namespace ebook
