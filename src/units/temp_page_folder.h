#pragma once
// Extraction of all page records into a fresh per-run folder, for books browsed as files.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_image.h"
#include "os/file_descriptor.h"
#include "page_extraction.h"
#include "skipped_records.h"

namespace ebook {

// Draws the two numbers of a folder name TMP<first>-<second>: first below 30000, second below
// 20000.
using FolderNumberDraw = std::function<std::pair<unsigned, unsigned>()>;
FolderNumberDraw ClockSeededFolderDraw();

// Creates TMP<n>-<m> directly in the system's temporary folder, exclusively and readable by the
// user alone; a name that exists is drawn again, never reused. The folder is made and checked
// through descriptors (the reader's own, a folder, mode 0700) and marked as this running viewer's
// (page_folder_lock.h) before it is returned; `folder_fd`, when given, receives its descriptor.
// Returns the path with a trailing "/". Raises EFCreateError when no folder can be made, and
// EbookError when the temporary folder may be written by others and lacks the sticky bit.
std::string CreateTempPageFolder(const FolderNumberDraw& draw = ClockSeededFolderDraw(),
                                 FileDescriptor* folder_fd = nullptr);

// Longest piece of a path and longest path the file system takes.
inline constexpr size_t kMaxNamePiece = 255;
inline constexpr size_t kMaxPath = 4096;

// Why a record name cannot be extracted, for the reader; empty when it can. A name may not lead
// outside the folder it is extracted into (an absolute name, a drive prefix, a ".." piece), must
// name a file (not empty, "." or ending in "/"), and must be one the file system can take (no NUL
// byte, no piece longer than kMaxNamePiece).
std::string WhyNotExtractable(std::string_view name);
inline bool IsExtractableRecordName(std::string_view name) {
  return WhyNotExtractable(name).empty();
}

// GetRecord(name) of ExeImage into a fresh variable; a non-empty content is written to `path`.
void ExtractRecordToFile(std::string_view name, const std::string& path);

// Writes every page record of `image` (names not ending in ".KUVE") below `folder` (ending in
// "/"), creating its subfolders. One bad record never stops the others: a record whose name cannot
// be extracted or would take the place of the folder's lock file, whose data cannot be inflated
// (corrupt, truncated, too large) or whose file the system refuses (a file and a folder of one
// name, a full disk) is left out, with no partly written file, and returned with the reason, in
// archive order. The pages are inflated and written on `threads` threads (0: one per core), each
// holding one inflated record at a time; the folder tree and the skipped records are those of one
// writer going through the archive in order. The pages of a mapped image are given back as they
// are written.
std::vector<SkippedRecord> ExtractPagesInto(const ArchiveImage& image, const std::string& folder,
                                            unsigned threads = 0);
// The same below the open folder `folder_fd` (whose path `folder` is, for the length of names):
// every page and subfolder is made relative to the descriptor, never through the path, so a
// folder swapped for a link meanwhile gets nothing.
std::vector<SkippedRecord> ExtractPagesInto(const ArchiveImage& image, int folder_fd,
                                            const std::string& folder, unsigned threads = 0);

// Creates the folder, extracts ExeImage's pages into it through its descriptor and sets `folder`
// to its BaseURL form (the path with "/" separators and a trailing "/") and `folder_fd`, when
// given, to the descriptor; returns the records left out. The pages are written on `threads`
// threads, as ExtractPagesInto does. An error after the folder was made removes it again before
// it leaves.
std::vector<SkippedRecord> ExtractAllRecords(std::string& folder,
                                             FileDescriptor* folder_fd = nullptr,
                                             unsigned threads = 0);

// Creates the folder as ExtractAllRecords does and starts writing ExeImage's pages into it in
// the background (PageExtraction, with `on_end` and `asked_only`); sets `folder` and `folder_fd` as
// ExtractAllRecords does. The folder descriptor must outlive the extraction.
std::unique_ptr<PageExtraction> StartExtractingAllRecords(std::string& folder,
                                                          FileDescriptor& folder_fd,
                                                          unsigned threads = 0,
                                                          std::function<void()> on_end = {},
                                                          bool asked_only = false);

// Removes the folder that ExtractAllRecords returned, lock file included, and then lets go of its
// lock; the result is that of DeleteFolder.
bool RemoveTempPageFolder(const std::string& base_url);

}  // namespace ebook
