#include "temp_page_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "archive_format.h"
#include "byte_text.h"
#include "errors.h"
#include "exe_image.h"
#include "file_helpers.h"
#include "page_folder_lock.h"
#include "path_collision_chains.h"
#include "platform/os_files.h"
#include "record_errors.h"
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
        try {
          LockPageFolder(path);  // before any page: a folder that holds pages is marked
        } catch (...) {
          RemoveTree(path);
          throw;
        }
        return path + "/";
      case FolderCreation::kExists:
        continue;
      case FolderCreation::kFailed:
        throw EFCreateError(path);
    }
  }
  throw EFCreateError(path);
}

std::string WhyNotExtractable(std::string_view name) {
  constexpr const char* kOutside = "its name leads outside the page folder";
  constexpr const char* kNoFile = "its name names no file";
  const std::string path = ToSlashes(name);
  if (path.empty() || path.back() == '/') return kNoFile;
  if (path.front() == '/') return kOutside;
  const bool drive_prefix =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive_prefix) return kOutside;
  // The system would end the name at the NUL and write another file than the one named.
  if (path.find('\0') != std::string::npos) return "its name holds a NUL byte";
  std::vector<std::string> pieces;
  SplitString(path, "/", pieces, true);
  for (const std::string& piece : pieces) {
    if (piece == "..") return kOutside;
    if (piece.size() > kMaxNamePiece) {
      return "a part of its name is longer than " + std::to_string(kMaxNamePiece) + " bytes";
    }
  }
  return pieces.back() == "." ? kNoFile : "";
}

namespace {

void ExtractRecord(const ArchiveImage& image, std::string_view name, const std::string& path) {
  Bytes content;
  image.get_record(name, content);
  WriteStringToFile(content, path);
}

// Writes one page; the reason it could not, or empty.
std::string ExtractPage(const ArchiveImage& image, std::string_view name,
                        const std::string& folder) {
  if (std::string why = WhyNotExtractable(name); !why.empty()) return why;
  if (NamesPageFolderLock(name)) return "its name is that of the page folder's lock file";
  if (folder.size() + name.size() >= kMaxPath) {
    return "its path is longer than " + std::to_string(kMaxPath) + " bytes";
  }
  Bytes content;
  try {
    image.get_record(name, content);
  } catch (const EZDecompressionError& error) {
    return WhyRecordUnreadable(error);
  } catch (const std::bad_alloc&) {
    return "there is not enough memory for its content";
  }
  if (content.empty()) return std::string();
  MakeRecordFolders(name, folder);
  const std::string path = folder + ToSlashes(name);
  const int error = WriteWholeFileError(path, content);
  if (error == 0) return std::string();
  // A half-written page would be shown as if whole (a full disk stops it anywhere).
  if (!IsFolder(path)) RemoveTree(path);
  return std::string("its file cannot be written (") + std::strerror(error) + ")";
}

}  // namespace

void ExtractRecordToFile(std::string_view name, const std::string& path) {
  if (ExeImage().empty()) LoadExeImage();
  ExtractRecord(ExeImage(), name, path);
}

std::vector<SkippedRecord> ExtractPagesInto(const ArchiveImage& image, const std::string& folder,
                                            unsigned threads) {
  // The walk is cheap; the inflating and writing go to the threads.
  std::vector<std::string_view> names;
  RecordWalk walk(image);
  WalkedRecord record;
  while (walk.next(record)) {
    if (RecordExtension(record.name) != kInternalExtension) names.push_back(record.name);
  }
  const std::vector<std::vector<size_t>> chains = PathCollisionChains(names);

  std::vector<std::string> why(names.size());
  std::atomic<size_t> next_chain{0};
  std::atomic<bool> failed{false};
  std::mutex failure_lock;
  size_t failed_record = names.size();
  std::exception_ptr failure;
  // Each thread holds one inflated record at a time.
  const auto work = [&] {
    for (size_t c = next_chain++; c < chains.size() && !failed; c = next_chain++) {
      for (const size_t i : chains[c]) {
        try {
          why[i] = ExtractPage(image, names[i], folder);
        } catch (...) {
          // As one writer would: the error of the first record in archive order leaves.
          const std::lock_guard<std::mutex> hold(failure_lock);
          if (i < failed_record) {
            failed_record = i;
            failure = std::current_exception();
          }
          failed = true;
          break;
        }
      }
    }
  };
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(threads, chains.size()) - (chains.empty() ? 0 : 1);
  {
    std::vector<std::jthread> pool;
    for (size_t t = 0; t < helpers; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads only take longer
      }
    }
    work();
  }  // joined
  if (failure) std::rethrow_exception(failure);

  std::vector<SkippedRecord> skipped;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!why[i].empty()) skipped.push_back({std::string(names[i]), std::move(why[i])});
  }
  return skipped;
}

std::vector<SkippedRecord> ExtractAllRecords(std::string& folder) {
  const std::string created = CreateTempPageFolder();
  std::vector<SkippedRecord> skipped;
  try {
    if (ExeImage().empty()) LoadExeImage();
    skipped = ExtractPagesInto(ExeImage(), created);
  } catch (...) {
    // Nobody else knows the folder yet.
    RemoveTempPageFolder(created);
    throw;
  }
  folder = created;  // already "/"-separated with a trailing "/"
  return skipped;
}

bool RemoveTempPageFolder(const std::string& base_url) {
  std::string path = base_url;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The lock goes with the folder, marker included; held until then.
  const bool removed = DeleteFolder(path);
  ReleasePageFolderLock(path);
  return removed;
}

}  // namespace ebook
