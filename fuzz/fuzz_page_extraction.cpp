// Arbitrary book files extracted as the viewer does for books browsed as files: ExtractAllRecords
// into a fresh page folder under a temporary folder of this process alone (TMPDIR), then
// RemoveTempPageFolder. Nothing is written outside the page folder, every page that is not
// reported as skipped is there with its content, no other file is, and the folder is gone after.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os/os_files.h"
#include "units/archive_format.h"
#include "units/archive_image.h"
#include "units/byte_text.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/file_helpers.h"
#include "units/page_folder_lock.h"
#include "units/record_walk.h"
#include "units/temp_page_folder.h"

namespace {

namespace fs = std::filesystem;

using ebook::fuzz::Check;

// This process's own folder (fuzz_support.h), made the system's temporary folder for the page
// folders; it goes when the run ends.
const fs::path& Sandbox() {
  static const fs::path sandbox = [] {
    const fs::path path = ebook::fuzz::FreshSandbox("ebook-fuzz-extraction");
    Check(setenv("TMPDIR", path.c_str(), 1) == 0);
    return path;
  }();
  return sandbox;
}

std::string Slurp(const fs::path& path) {
  std::string content;
  Check(ebook::ReadWholeFile(path.string(), content));
  return content;
}

// What the folder must hold: for each file, relative to the folder, its content. A record whose
// content is empty writes nothing; a later page of the same file replaces an earlier one.
std::map<fs::path, ebook::Bytes> ExpectedFiles(const ebook::ArchiveImage& image,
                                               const std::vector<ebook::SkippedRecord>& skipped) {
  std::map<fs::path, ebook::Bytes> expected;
  size_t next_skipped = 0;
  ebook::RecordWalk walk(image);
  ebook::WalkedRecord record;
  while (walk.next(record)) {
    if (ebook::RecordExtension(record.name) == ebook::kInternalExtension) continue;
    if (next_skipped < skipped.size() && skipped[next_skipped].name == record.name) {
      Check(!skipped[next_skipped].reason.empty());
      ++next_skipped;
      continue;
    }
    // Written: its name was one that may be extracted, and its data inflated.
    Check(ebook::IsExtractableRecordName(record.name));
    ebook::Bytes content;
    image.get_record(record.name, content);
    if (content.empty()) continue;
    expected[fs::path(ebook::ToSlashes(record.name)).lexically_normal()] = std::move(content);
  }
  // Every skipped record is a page of the walk, in archive order.
  Check(next_skipped == skipped.size());
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // An empty image would make the extraction read this program's own file.
  if (size == 0) return 0;
  const fs::path& sandbox = Sandbox();
  ebook::ExeImage() = ebook::ArchiveImage(ebook::Bytes(reinterpret_cast<const char*>(bytes), size));

  std::string folder;
  // Two threads reach the threaded path; one per core would make every input start a dozen.
  const std::vector<ebook::SkippedRecord> skipped = ebook::ExtractAllRecords(folder, nullptr, 2);
  Check(folder.size() > sandbox.string().size() + 1 && folder.back() == '/');
  const fs::path page_folder = fs::path(folder).parent_path();
  Check(page_folder.parent_path() == sandbox);
  Check(page_folder.filename().string().starts_with("TMP"));

  // The page folder is the only thing in the sandbox; below it only folders, expected files and
  // the folder's lock file, which no page has replaced.
  for (const auto& entry : fs::directory_iterator(sandbox)) Check(entry.path() == page_folder);
  const fs::path lock = page_folder / ebook::kPageFolderLockName;
  Check(fs::is_regular_file(fs::symlink_status(lock)) && fs::file_size(lock) == 0);
  std::map<fs::path, ebook::Bytes> expected = ExpectedFiles(ebook::ExeImage(), skipped);
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(page_folder)) {
    Check(!entry.is_symlink());
    if (entry.is_directory() || entry.path() == lock) continue;
    Check(entry.is_regular_file());
    const auto wanted = expected.find(entry.path().lexically_relative(page_folder));
    Check(wanted != expected.end());
    Check(Slurp(entry.path()) == wanted->second);
    ++files;
  }
  Check(files == expected.size());

  Check(ebook::RemoveTempPageFolder(folder));
  Check(fs::is_empty(sandbox));
  ebook::ExeImage() = ebook::ArchiveImage();
  return 0;
}
