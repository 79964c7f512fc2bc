#include "temp_page_folder.h"

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "archive_format.h"
#include "byte_text.h"
#include "errors.h"
#include "exe_image.h"
#include "file_helpers.h"
#include "platform/os_files.h"
#include "record_walk.h"
#include "shell_helpers.h"

namespace ebook {

FolderNumberDraw ClockSeededFolderDraw() {
  auto generator = std::make_shared<std::mt19937>(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  return [generator] {
    const unsigned first = std::uniform_int_distribution<unsigned>(0, 29999)(*generator);
    const unsigned second = std::uniform_int_distribution<unsigned>(0, 19999)(*generator);
    return std::make_pair(first, second);
  };
}

std::string CreateTempPageFolder(const FolderNumberDraw& draw) {
  // 600 million names; running out of draws means the folder cannot be written at all.
  constexpr int kAttempts = 1000;
  std::string path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto [first, second] = draw();
    path = SystemTempPath() + "/TMP" + std::to_string(first) + "-" + std::to_string(second);
    switch (CreateFolder(path, true)) {
      case FolderCreation::kCreated:
        return path + "/";
      case FolderCreation::kExists:
        continue;
      case FolderCreation::kFailed:
        throw EFCreateError(path);
    }
  }
  throw EFCreateError(path);
}

bool IsExtractableRecordName(std::string_view name) {
  const std::string path = ToSlashes(name);
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  const bool drive_prefix =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive_prefix) return false;
  std::vector<std::string> pieces;
  SplitString(path, "/", pieces, true);
  for (const std::string& piece : pieces) {
    // A piece the file system cannot name would fail the whole extraction; a book may not.
    if (piece == ".." || piece.size() > kMaxNamePiece) return false;
  }
  return pieces.back() != ".";
}

namespace {

void ExtractRecord(const ArchiveImage& image, std::string_view name, const std::string& path) {
  Bytes content;
  image.get_record(name, content);
  WriteStringToFile(content, path);
}

}  // namespace

void ExtractRecordToFile(std::string_view name, const std::string& path) {
  if (ExeImage().empty()) LoadExeImage();
  ExtractRecord(ExeImage(), name, path);
}

void ExtractPagesInto(const ArchiveImage& image, const std::string& folder) {
  RecordWalk walk(image);
  WalkedRecord record;
  while (walk.next(record)) {
    if (RecordExtension(record.name) == kInternalExtension) continue;
    if (!IsExtractableRecordName(record.name)) continue;
    if (folder.size() + record.name.size() >= kMaxPath) continue;
    MakeRecordFolders(record.name, folder);
    ExtractRecord(image, record.name, folder + ToSlashes(record.name));
  }
}

void ExtractAllRecords(std::string& folder) {
  const std::string created = CreateTempPageFolder();
  if (ExeImage().empty()) LoadExeImage();
  ExtractPagesInto(ExeImage(), created);
  folder = created;  // already "/"-separated with a trailing "/"
}

bool RemoveTempPageFolder(const std::string& base_url) {
  std::string path = base_url;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return DeleteFolder(path);
}

}  // namespace ebook
