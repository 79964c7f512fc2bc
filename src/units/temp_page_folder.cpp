#include "temp_page_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "archive_format.h"
#include "byte_text.h"
#include "errors.h"
#include "exe_image.h"
#include "file_helpers.h"
#include "os/folder_at.h"
#include "os/os_files.h"
#include "page_extraction.h"
#include "page_folder_lock.h"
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

namespace {

// Others may rename or remove what the reader makes in a folder they may write without the sticky
// bit, and put a link of theirs in its place: no page folder is made there.
void CheckTempFolderIsSafe(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EFCreateError(path);
  const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (others_write && (info.st_mode & S_ISVTX) == 0) {
    throw EbookError("Cannot create the page folder in " + path +
                     ": other users may write there and the folder lacks the sticky bit");
  }
}

// The folder just made is the reader's own, a folder, readable by the reader alone.
bool IsPrivateFolder(int fd) {
  struct stat info {};
  if (::fchmod(fd, 0700) != 0 || ::fstat(fd, &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

std::string CreateTempPageFolder(const FolderNumberDraw& draw, FileDescriptor* folder_fd) {
  // 600 million names; running out of draws means the folder cannot be written at all.
  constexpr int kAttempts = 1000;
  const std::string temp = SystemTempPath();
  const FileDescriptor temp_fd(::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto next_name = [&draw] {
    const auto [first, second] = draw();
    return "TMP" + std::to_string(first) + "-" + std::to_string(second);
  };
  if (temp_fd.get() < 0) throw EFCreateError(temp + "/" + next_name());
  CheckTempFolderIsSafe(temp_fd.get(), temp);
  std::string path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = next_name();
    path = temp + "/" + name;
    if (::mkdirat(temp_fd.get(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      throw EFCreateError(path);
    }
    FileDescriptor fd(
        ::openat(temp_fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // What stands there now is not the folder just made: it is left alone.
    if (fd.get() < 0 || !IsPrivateFolder(fd.get())) throw EFCreateError(path, EEXIST);
    try {
      LockPageFolder(path, fd.get());  // before any page: a folder that holds pages is marked
    } catch (...) {
      RemoveTree(path);
      throw;
    }
    if (folder_fd != nullptr) folder_fd->reset(fd.release());
    return path + "/";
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

}  // namespace

void ExtractRecordToFile(std::string_view name, const std::string& path) {
  if (ExeImage().empty()) LoadExeImage();
  ExtractRecord(ExeImage(), name, path);
}

std::vector<SkippedRecord> ExtractPagesInto(const ArchiveImage& image, const std::string& folder,
                                            unsigned threads) {
  const FileDescriptor folder_fd(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder_fd.get() < 0) throw EFCreateError(folder);
  return ExtractPagesInto(image, folder_fd.get(), folder, threads);
}

std::vector<SkippedRecord> ExtractPagesInto(const ArchiveImage& image, int folder_fd,
                                            const std::string& folder, unsigned threads) {
  return PageExtraction(image, folder_fd, folder, threads).finish();
}

std::unique_ptr<PageExtraction> StartExtractingAllRecords(std::string& folder,
                                                          FileDescriptor& folder_fd,
                                                          unsigned threads,
                                                          std::function<void()> on_end,
                                                          bool asked_only) {
  FileDescriptor created_fd;
  const std::string created = CreateTempPageFolder(ClockSeededFolderDraw(), &created_fd);
  std::unique_ptr<PageExtraction> extraction;
  try {
    if (ExeImage().empty()) LoadExeImage();
    extraction = std::make_unique<PageExtraction>(ExeImage(), created_fd.get(), created, threads,
                                                  std::move(on_end), asked_only);
  } catch (...) {
    // Nobody else knows the folder yet.
    RemoveTempPageFolder(created);
    throw;
  }
  folder = created;  // already "/"-separated with a trailing "/"
  folder_fd.reset(created_fd.release());
  return extraction;
}

std::vector<SkippedRecord> ExtractAllRecords(std::string& folder, FileDescriptor* folder_fd,
                                             unsigned threads) {
  FileDescriptor created_fd;
  std::string created;
  std::unique_ptr<PageExtraction> extraction =
      StartExtractingAllRecords(created, created_fd, threads);
  std::vector<SkippedRecord> skipped;
  try {
    skipped = extraction->finish();
  } catch (...) {
    extraction.reset();
    RemoveTempPageFolder(created);
    throw;
  }
  extraction.reset();
  folder = created;
  if (folder_fd != nullptr) folder_fd->reset(created_fd.release());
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
