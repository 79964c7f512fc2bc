/*
 * Reads files and folders for the importers. CopySourceFolder first walks the tree to gather
 * relative paths, then sorts them and hands each file's bytes to the target, so the order of
 * writing does not hang on the file system. A file it cannot read is reported and the rest go on,
 * while ReadSourceFile raises ImportError and so ends the caller's work.
 */
#include "ebook-build/import/source_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "os/os_files.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSourceDepth = 40;

}  // namespace

bool IsFolderOrLinkToOne(const std::string& path) {
  // With the error code, a missing path gives false rather than an exception.
  std::error_code error;
  return fs::is_directory(path, error);
}

bool FileBeginsWith(const std::string& path, std::string_view magic) {
  std::ifstream file(path, std::ios::binary);
  Bytes start(magic.size(), '\0');
  // A file shorter than `magic` fails the read and so gives false.
  return file.read(start.data(), static_cast<std::streamsize>(start.size())) && start == magic;
}

Bytes ReadSourceFile(const std::string& path) {
  Bytes bytes;
  if (const int error = ReadWholeFileError(path, bytes); error != 0)
    throw ImportError(path + ": cannot read the file: " + FileErrorText(error));
  return bytes;
}

void CopySourceFolder(const std::string& source, ImportTarget& target, Diagnostics& diagnostics) {
  std::error_code error;
  std::vector<std::string> files;
  // Links are followed as a copy would (Debian's documentation links its fonts and scripts to
  // shared packages); a folder link that loops ends at the depth bound.
  fs::recursive_directory_iterator walk(source, fs::directory_options::follow_directory_symlink,
                                        error);
  if (error) throw ImportError(source + ": cannot read the folder: " + error.message());
  for (auto it = fs::begin(walk); it != fs::end(walk); it.increment(error)) {
    if (error) {
      diagnostics.error(source, "cannot read the folder: " + error.message());
      break;
    }
    const fs::path name = it->path().filename();
    // A folder with such a name is not entered either, so nothing below it is copied.
    if (name.string().front() == '.') {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    const std::string relative = it->path().lexically_relative(source).generic_string();
    // Entries directly in `source` have depth 0, so what lies inside 40 nested folders is left
    // out, files as well as folders.
    if (it.depth() >= kMaxSourceDepth) {
      diagnostics.warning(it->path().string(), "nested deeper than " +
                                                   std::to_string(kMaxSourceDepth) +
                                                   " folders (a link that loops?); left out");
      it.disable_recursion_pending();
      continue;
    }
    // Follows links, so a link to a file counts and a broken one is passed over.
    if (it->is_regular_file(error)) files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  for (const std::string& relative : files) {
    const std::string path = source + "/" + relative;
    Bytes bytes;
    if (const int failure = ReadWholeFileError(path, bytes); failure != 0) {
      diagnostics.error(path, "cannot read the file: " + FileErrorText(failure));
      continue;
    }
    target.write(relative, bytes, path, diagnostics);
  }
}

}  // namespace ebook
