/*
 * Turns a folder on disk into the list of files a book is built from. The ignore file is read
 * first, then the tree is listed with its patterns applied, and each file found is either taken as
 * one of the builder's own or checked and kept as a page. Problems go to the diagnostics and the
 * scan carries on, so one run can report several of them. The returned folder may therefore be
 * incomplete, and a caller has to look at the diagnostics before using it.
 */
#include "ebook-build/book_folder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "ebook-build/ignore_patterns.h"
#include "ebook-build/record_names.h"
#include "os/os_files.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

// "book" and "book/" both give "book/a.htm" for "a.htm". An empty root leaves the relative path
// alone, since a leading "/" would make it absolute.
std::string JoinPath(const std::string& root, std::string_view relative) {
  if (root.empty()) return std::string(relative);
  if (root.back() == '/') return root + std::string(relative);
  return root + "/" + std::string(relative);
}

// Files and folders below `root`, "/"-separated and sorted, without following links to folders.
// An explicit stack keeps a deep tree from deepening the call stack.
void ListFiles(const std::string& root, IgnorePatterns& ignore, std::vector<std::string>& files,
               Diagnostics& diagnostics) {
  // Holds paths relative to the root; the empty one stands for the root itself.
  std::vector<std::string> folders{""};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    std::error_code error;
    fs::directory_iterator it(JoinPath(root, folder), error);
    if (error) {
      diagnostics.error(folder.empty() ? root : JoinPath(root, folder),
                        "cannot read the folder: " + error.message());
      continue;
    }
    std::vector<std::string> subfolders;
    // The increment that takes an error code does not throw. A failure while reading ends the loop
    // and is reported after it, and the entries read until then are kept.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      const std::string relative = folder.empty() ? name : folder + "/" + name;
      std::error_code kind_error;
      // The first status is the entry's own, the second that of what a link leads to. A link to a
      // file thus counts as a file, while a link to a folder can be told from a real folder and is
      // refused.
      const fs::file_status link_status = it->symlink_status(kind_error);
      const fs::file_status status = it->status(kind_error);
      // Asked before the entry is sorted by kind, so an ignored entry raises no error and an
      // ignored folder is never entered. A link to a folder is matched as a folder.
      if (ignore.ignores(relative, fs::is_directory(link_status) || fs::is_directory(status))) {
        continue;
      }
      if (fs::is_directory(link_status)) {
        subfolders.push_back(relative);
      } else if (fs::is_regular_file(status)) {
        files.push_back(relative);
      } else if (fs::is_directory(status)) {
        diagnostics.error(JoinPath(root, relative),
                          "a link to a folder; links to folders are not followed");
      } else if (fs::is_symlink(link_status) && !fs::exists(status)) {
        diagnostics.error(JoinPath(root, relative), "a link that leads nowhere");
      } else {
        diagnostics.error(JoinPath(root, relative), "not a file or a folder");
      }
    }
    if (error) {
      diagnostics.error(JoinPath(root, folder), "cannot read the folder: " + error.message());
    }
    // Popped from the back: push in reverse so the walk stays in sorted order.
    std::sort(subfolders.rbegin(), subfolders.rend());
    for (std::string& sub : subfolders) folders.push_back(std::move(sub));
  }
  // The walk lists a folder's files before those of its subfolders, so "z.htm" comes before
  // "a/b.htm". Sorting the whole list puts "a/b.htm" first and makes the order depend on the paths
  // alone.
  std::sort(files.begin(), files.end());
}

// The "/" must follow directly: "splash/picture.bmp" is in "splash", but "splashes/a.htm" is not,
// as it has an "e" there. The size test keeps that index in range and rules out the folder's own
// name.
bool InFolder(std::string_view relative, std::string_view folder) {
  return relative.size() > folder.size() && relative.substr(0, folder.size()) == folder &&
         relative[folder.size()] == '/';
}

// Takes the file when it is one of the builder's own; false when it is a page.
bool TakeOwnFile(BookFolder& book, const BookFile& file, Diagnostics& diagnostics) {
  // The comparisons are exact, letter case included: "Book.ini" is not the settings file and goes
  // on to the page checks.
  const std::string_view relative = file.relative_path;
  if (relative == kSettingsFile) {
    book.settings = file;
    return true;
  }
  if (relative == kOutlineFile) {
    book.outline = file;
    return true;
  }
  if (InFolder(relative, kSplashFolder)) {
    if (relative == kSplashPictureFile) {
      book.splash_picture = file;
    } else if (relative == kSplashSecondsFile) {
      book.splash_seconds = file;
    } else {
      diagnostics.error(file.disk_path,
                        "unknown file in the splash folder; it holds only picture.bmp and "
                        "seconds.txt");
    }
    // An unknown file counts as taken too; otherwise it would become a page after being reported.
    return true;
  }
  if (InFolder(relative, kToolbarFolder)) {
    if (relative == kLogoFile) {
      book.logo = file;
      return true;
    }
    // The two arrays share their index: "toolbar/home.bmp" is the fourth name and lands in
    // buttons[3].
    for (size_t i = 0; i < kButtonFiles.size(); ++i) {
      if (relative == kButtonFiles[i]) {
        book.buttons[i] = file;
        return true;
      }
    }
    diagnostics.error(file.disk_path,
                      "unknown file in the toolbar folder; it holds only logo.bmp, back.bmp, "
                      "next.bmp, reload.bmp, home.bmp, stop.bmp, search.bmp, print.bmp, "
                      "about.bmp, exit.bmp and content.bmp");
    return true;
  }
  return false;
}

}  // namespace

BookFolder ScanBookFolder(const std::string& root, Diagnostics& diagnostics) {
  BookFolder book;
  book.root = root;
  if (!fs::is_directory(root)) {
    diagnostics.error(root, "not a folder");
    // Returns at once, so a wrong path gives one error and not a missing settings file as well.
    return book;
  }
  IgnorePatterns ignore;
  const std::string ignore_path = JoinPath(root, kIgnoreFile);
  // Looks at the link itself, so an ignore file that is a broken link still reaches the read below
  // and is not taken for absent.
  if (fs::exists(fs::symlink_status(ignore_path))) {
    Bytes text;
    if (const int error = ReadWholeFileError(ignore_path, text); error == 0) {
      ignore = IgnorePatterns(text, ignore_path, diagnostics);
    } else {
      diagnostics.error(ignore_path, "cannot read the file: " + FileErrorText(error));
    }
  }
  std::vector<std::string> files;
  ListFiles(root, ignore, files, diagnostics);
  // Has to follow the listing, since only then has each pattern had its chance to match.
  ignore.ReportUnused(diagnostics);

  // Maps a record name to the disk path that claimed it first, which the message about a clash
  // needs.
  std::map<Bytes, std::string> first_path_of_name;
  for (const std::string& relative : files) {
    const BookFile file{relative, JoinPath(root, relative)};
    if (TakeOwnFile(book, file, diagnostics)) continue;
    if (const auto problem = RecordNameProblem(relative)) {
      diagnostics.error(file.disk_path, *problem);
      continue;
    }
    const Bytes name = RecordNameForPath(relative);
    const auto [it, added] = first_path_of_name.emplace(name, file.disk_path);
    // With "Intro.htm" and "intro.htm" both names are INTRO.HTM. Capitals sort first, so
    // "Intro.htm" is kept and "intro.htm" is reported.
    if (!added) {
      diagnostics.error(
          file.disk_path,
          "differs from " + it->second + " only in letter case; both would be the record " + name);
      continue;
    }
    book.pages.push_back({file, name});
  }
  // Path order is not name order: "Z.htm" sorts before "a.htm", but A.HTM before Z.HTM. The names
  // are unique by now, so the result is definite.
  std::sort(book.pages.begin(), book.pages.end(),
            [](const PageFile& a, const PageFile& b) { return a.record_name < b.record_name; });
  if (!book.settings) {
    diagnostics.error(JoinPath(root, kSettingsFile), "missing: every book needs its settings file");
  }
  return book;
}

}  // namespace ebook
