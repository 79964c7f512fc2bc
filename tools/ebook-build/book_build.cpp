#include "ebook-build/book_build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "ebook-build/atomic_file.h"
#include "ebook-build/book_archive.h"
#include "ebook-build/book_mark.h"
#include "ebook-build/book_record_positions.h"
#include "ebook-build/output_target.h"
#include "ebook-build/record_stream.h"
#include "ebook-build/viewer_program.h"
#include "os/file_mapping.h"
#include "os/os_files.h"
#include "os/usable_cores.h"
#include "units/archive_image.h"
#include "units/elf_extent.h"
#include "units/errors.h"
#include "units/record_walk.h"
#include "units/search_index_format.h"
#include "units/search_index_reader.h"
#include "units/search_index_writer.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBookMode = 0755;
// A multiple of any page size; the mapping starts on a page.
constexpr size_t kReleaseStep = size_t{1} << 20;

// A book inside its own folder would be taken in as a page by the next build.
bool LiesInside(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path file = fs::weakly_canonical(fs::absolute(path, error), error);
  fs::path root = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error) return false;
  if (root.filename().empty()) root = root.parent_path();  // "dir/" names the same folder
  const fs::path relative = file.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// The viewer must carry no book of its own: its records would come first and hide the new ones.
void CheckViewer(const std::string& path, const Bytes& viewer, Diagnostics& diagnostics) {
  const ArchiveImage image(viewer);
  RecordWalk walk(image);
  WalkedRecord record;
  if (walk.next(record)) {
    diagnostics.error(path, "this program already carries a book; build from a plain viewer");
  }
}

// Reads the book back as the viewer will, from the file written: the archive must begin where the
// viewer's file ends, and both the walk over all records and the lookup by name must find each
// record where it was written. The file is mapped, and the pages behind the walk are given back
// as it goes, so that reading a large book back costs little memory.
bool ReadsBack(const std::string& path, size_t viewer_size, const BookPlan& plan,
               const std::vector<size_t>& offsets, bool search_index) {
  const std::shared_ptr<const FileMapping> mapping = FileMapping::Map(path);
  if (!mapping) throw EFOpenError(path);
  const ArchiveImage image(mapping, path);
  if (image.region_begin() > viewer_size) return false;
  RecordWalk walk(image);
  WalkedRecord walked;
  size_t released = 0;
  for (size_t i = 0; i < plan.records.size(); ++i) {
    const Bytes& name = plan.records[i].name;
    if (!walk.next(walked) || walked.marker_offset != offsets[i] || walked.name != name) {
      return false;
    }
    const auto where = image.locate(name);
    if (!where || where->marker_offset != offsets[i]) return false;
    // Whole pages only are given back: in steps, so that small records are not left out.
    if (walked.marker_offset - released >= kReleaseStep) {
      mapping->ReleasePages(released, walked.marker_offset - released);
      released = walked.marker_offset - walked.marker_offset % kReleaseStep;
    }
  }
  if (walk.next(walked)) return false;
  // The search index passes the viewer's checks of the book as written, positions patched in.
  return !search_index || SearchIndex::Open(image).has_value();
}

// The files a book must never replace: what this build reads or runs.
std::vector<ProtectedFile> ProgramFiles(const BuildOptions& options,
                                        const std::string& viewer_path) {
  std::vector<ProtectedFile> files = {
      {viewer_path, "the viewer program the book is made from"},
      {ProgramPath().empty() ? kProgramLink : ProgramPath(), "ebook-build itself"},
      {options.launcher.empty() ? LauncherBesideViewer(viewer_path) : options.launcher,
       "the launcher of portable books"}};
  return files;
}

// A file of the folder that is the output under another name (a hard link, or a link in the
// folder that leads to it): the book would replace a page while it is read, and take itself in
// at the next build. Only an existing output can be one.
std::optional<std::string> FolderFileProblem(const OutputTarget& target, const BookPlan& plan) {
  if (!target.exists) return std::nullopt;
  const BookFolder& folder = plan.folder;
  std::vector<const BookFile*> files;
  for (const auto* file : {&folder.settings, &folder.outline, &folder.splash_picture,
                           &folder.splash_seconds, &folder.logo})
    if (*file) files.push_back(&**file);
  for (const auto& button : folder.buttons)
    if (button) files.push_back(&*button);
  for (const PageFile& page : folder.pages) files.push_back(&page.file);
  for (const BookFile* file : files) {
    struct stat info {};
    if (::stat(file->disk_path.c_str(), &info) == 0 && info.st_dev == target.device &&
        info.st_ino == target.inode) {
      return "is the same file as " + file->disk_path +
             " of the book folder; the book must be written outside it";
    }
  }
  return std::nullopt;
}

// Why the book cannot go where it is asked to, reported on `shown` (the path, or "standard
// output"); `target` is what the output held. Looked at before any work is done.
bool CheckOutput(const BuildOptions& options, const std::string& viewer_path,
                 const std::string& shown, OutputTarget& target, Diagnostics& diagnostics) {
  const std::vector<ProtectedFile> programs = ProgramFiles(options, viewer_path);
  std::optional<std::string> problem;
  if (options.output == kStandardOutputName) {
    if (::isatty(options.output_fd) == 1) {
      problem =
          "is a terminal; a book goes to standard output only when it is redirected to a "
          "file or a pipe";
    } else {
      problem = OutputDescriptorProblem(options.output_fd, programs);
    }
  } else {
    problem = OutputProblem(options.output, programs, target);
  }
  if (problem) diagnostics.error(shown, *problem);
  return !problem;
}

}  // namespace

std::string OutputShownName(const std::string& output) {
  return output == kStandardOutputName ? "standard output" : output;
}

bool BuildBook(const BuildOptions& options, Diagnostics& diagnostics, const BuildWork& work) {
  const std::string viewer_path = options.viewer.empty() ? DefaultViewerPath() : options.viewer;
  const bool to_stdout = options.output == kStandardOutputName;
  const std::string shown = OutputShownName(options.output);
  if (!to_stdout && LiesInside(options.output, options.folder)) {
    diagnostics.error(options.output,
                      "the book would be written inside its own folder, and the next build "
                      "would take it in as a page");
    return false;
  }
  OutputTarget target;
  if (!CheckOutput(options, viewer_path, shown, target, diagnostics)) return false;
  Bytes book;
  if (const int error = ReadWholeFileError(viewer_path, book); error != 0) {
    diagnostics.error(viewer_path, "cannot read the viewer program (give it with --viewer): " +
                                       FileErrorText(error));
  } else if (const auto problem = ViewerProgramProblem(book)) {
    diagnostics.error(viewer_path, *problem);
  } else {
    CheckViewer(viewer_path, book, diagnostics);
  }
  if (options.portable && !diagnostics.has_errors()) {
    PortableSummary summary;
    const std::string launcher =
        options.launcher.empty() ? LauncherBesideViewer(viewer_path) : options.launcher;
    if (MakePortableProgram(viewer_path, launcher, work.piece_cache, book, summary, diagnostics) &&
        work.portable != nullptr)
      *work.portable = summary;
  }
  // A viewer built before the note makes a book known only by its name; nothing else differs.
  if (!diagnostics.has_errors()) MarkAsBook(book);
  const BookPlan plan = PlanBook(options.folder, diagnostics);
  if (const auto problem = FolderFileProblem(target, plan)) diagnostics.error(shown, *problem);
  RecordStreamLimits limits;
  limits.threads = work.threads;
  limits.budget = work.budget;
  limits.progress = work.progress;
  // Noting the pages' grams beside the writing keeps up with the pages that every core deflates.
  const unsigned cores = work.threads > 0 ? work.threads : static_cast<unsigned>(UsableCores());
  SearchIndexWriter search_index(std::max(1u, cores / 2));
  limits.search_index = &search_index;
  if (diagnostics.has_errors()) {
    StreamBookRecords(plan, limits, nullptr, diagnostics);  // the pages' own errors and warnings
    return false;
  }

  try {
    // A book for standard output is read back from a file of its own before it is copied there.
    AtomicFile file(to_stdout ? SystemTempPath() + "/ebook-build-book" : options.output);
    file.write(book);
    const size_t viewer_size = book.size();
    // Where the viewer's archive region will start: the index counts its place from there.
    const size_t region_begin = ElfImageEnd(book);
    Bytes().swap(book);
    std::vector<size_t> offsets = StreamBookRecords(plan, limits, &file, diagnostics);
    if (diagnostics.has_errors()) return false;
    if (options.warnings_as_errors && diagnostics.warning_count() > 0) return false;
    // The search index, planned last, follows the records streamed.
    const size_t search_index_offset = file.size();
    Bytes search_index_record = search_index.record(search_index_offset - region_begin);
    size_t page_bytes = 0;  // the searchable records as written
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (!plan.records[i].page || !IsSearchedRecordName(plan.records[i].name)) continue;
      page_bytes += (i + 1 < offsets.size() ? offsets[i + 1] : search_index_offset) - offsets[i];
    }
    const bool indexed = !search_index_record.empty() &&
                         SearchIndexWorthItsRoom(search_index_record.size(), page_bytes);
    if (!indexed) search_index_record = NoSearchIndexRecord();
    offsets.push_back(search_index_offset);
    file.write(search_index_record);
    file.flush();
    // The index does not cover the positions' bytes, so writing them over their placeholder leaves
    // it valid; they list the index, so both hold for the book as written.
    WriteRecordPositions(file.temporary_path(), plan, offsets, file.size());
    if (!ReadsBack(file.temporary_path(), viewer_size, plan, offsets, indexed)) {
      diagnostics.error(viewer_path,
                        "the viewer's program image does not end where its file ends, so its "
                        "book could not be read; use an unmodified viewer");
      return false;
    }
    if (!to_stdout) {
      file.commit(kBookMode, target);
    } else if (!file.copy_to(options.output_fd)) {
      diagnostics.error(shown, std::string("write error: ") + std::strerror(errno));
      return false;
    }
  } catch (const EFCreateError& error) {
    diagnostics.error(shown, std::string(error.what()) + ": " + FileErrorText(error.cause()));
    return false;
  } catch (const EFOpenError& error) {
    diagnostics.error(shown, std::string("cannot read the book back: ") + error.what());
    return false;
  } catch (const OutputRefused& refused) {
    diagnostics.error(shown, refused.what());
    return false;
  }
  return true;
}

}  // namespace ebook
