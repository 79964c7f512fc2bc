#pragma once
// The book folder as the author lays it out: the builder's own files (settings, outline, splash,
// toolbar pictures) and every other file, each of which becomes a page record.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/diagnostics.h"
#include "units/byte_text.h"

namespace ebook {

struct BookFile {
  std::string relative_path;  // "/"-separated, as below the folder
  std::string disk_path;      // the folder joined with relative_path
};

struct PageFile {
  BookFile file;
  Bytes record_name;
};

// The builder's own files, relative to the book folder.
inline constexpr std::string_view kSettingsFile{"book.ini"};
inline constexpr std::string_view kOutlineFile{"toc.txt"};
inline constexpr std::string_view kSplashFolder{"splash"};
inline constexpr std::string_view kSplashPictureFile{"splash/picture.bmp"};
inline constexpr std::string_view kSplashSecondsFile{"splash/seconds.txt"};
inline constexpr std::string_view kToolbarFolder{"toolbar"};
inline constexpr std::string_view kLogoFile{"toolbar/logo.bmp"};
// The button pictures in the order of their records B1.KUVE ... B10.KUVE.
inline constexpr std::array<std::string_view, 10> kButtonFiles{
    "toolbar/back.bmp", "toolbar/next.bmp",   "toolbar/reload.bmp", "toolbar/home.bmp",
    "toolbar/stop.bmp", "toolbar/search.bmp", "toolbar/print.bmp",  "toolbar/about.bmp",
    "toolbar/exit.bmp", "toolbar/content.bmp"};

struct BookFolder {
  std::string root;
  std::optional<BookFile> settings;
  std::optional<BookFile> outline;
  std::optional<BookFile> splash_picture;
  std::optional<BookFile> splash_seconds;
  std::optional<BookFile> logo;
  std::array<std::optional<BookFile>, 10> buttons;
  std::vector<PageFile> pages;  // sorted by record name; names checked and free of clashes
};

// Walks the folder in sorted order. Reports names that cannot be stored, names that clash once
// upper-cased, unknown files in the builder's own folders, entries that are neither files nor
// folders, and a missing settings file. Names beginning with "." are skipped, and so is whatever
// the folder's ignore file (.ebookignore, see ignore_patterns.h) names.
BookFolder ScanBookFolder(const std::string& root, Diagnostics& diagnostics);

}  // namespace ebook
