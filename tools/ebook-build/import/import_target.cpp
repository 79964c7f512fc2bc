/*
 * Owns the folder an import writes and guards what goes into it. The constructor demands an empty
 * folder, write checks and stores the source's files one at a time, and finish turns the gathered
 * ImportedBook into settings, outline and ignore list. The set of written record names links these
 * steps: it stops duplicates, answers holds, and lets finish tell real pages from missing ones.
 * That is why finish must come after the last write.
 */
#include "ebook-build/import/import_target.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "controls/toc_stream.h"
#include "ebook-build/book_folder.h"
#include "ebook-build/book_ini_template.h"
#include "ebook-build/extracted_file.h"
#include "ebook-build/ignore_patterns.h"
#include "ebook-build/page_reference.h"
#include "ebook-build/record_names.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"
#include "units/file_helpers.h"
#include "units/temp_page_folder.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

bool IsBuildersOwnName(std::string_view relative) {
  const auto below = [relative](std::string_view folder) {
    // The slash after the folder's name is required, so a file whose name merely begins like the
    // folder's is not caught.
    return relative.size() > folder.size() && relative.substr(0, folder.size()) == folder &&
           relative[folder.size()] == '/';
  };
  return relative == kSettingsFile || relative == kOutlineFile || relative == kIgnoreFile ||
         below(kSplashFolder) || below(kToolbarFolder) || relative == kSplashFolder ||
         relative == kToolbarFolder;
}

}  // namespace

ImportTarget::ImportTarget(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Made absolute so that later writes do not depend on the current directory.
  const std::string root = error ? std::string() : fs::absolute(folder, error).string();
  if (error || !IsFolder(root)) {
    // Where no call failed but the path is still not a folder, there is no error code, and ENOTDIR
    // supplies the text.
    throw ImportError(folder + ": cannot create the folder: " +
                      (error ? error.message() : FileErrorText(ENOTDIR)));
  }
  // is_empty has to run before error is looked at, since it sets it. A folder that cannot be read
  // is refused just like one that holds something.
  if (!fs::is_empty(root, error) || error) {
    throw ImportError(folder + (error ? ": cannot read the folder: " + error.message()
                                      : ": the folder is not empty; import writes a new one"));
  }
  // Paths are joined as root_ + "/" + name, so a trailing slash is dropped here. For "/" itself
  // root_ becomes empty, and the joined path is still right.
  root_ = root.back() == '/' ? root.substr(0, root.size() - 1) : root;
}

bool ImportTarget::write(std::string_view relative, std::string_view bytes,
                         const std::string& place, Diagnostics& diagnostics) {
  const std::string name(relative);
  // Runs before any folder is made or file opened, so a name that would lead outside the folder
  // never reaches the disk.
  if (const std::string why = WhyNotExtractable(relative); !why.empty()) {
    diagnostics.error(place, "refused '" + name + "': " + why);
    return false;
  }
  if (const auto problem = RecordNameProblem(relative)) {
    diagnostics.warning(place, "left out '" + name + "': " + *problem);
    return false;
  }
  if (IsBuildersOwnName(relative)) {
    diagnostics.warning(place, "left out '" + name + "': the builder keeps that name for its own");
    return false;
  }
  const Bytes record = RecordNameForPath(relative);
  // The name is claimed in its record form, the same form holds looks up, so the first of two
  // names that share a record wins.
  if (!written_.insert(record).second) {
    diagnostics.warning(
        place, "left out '" + name + "': a file of that name (in any letter case) came before it");
    return false;
  }
  MakeRecordFolders(name, root_ + "/");
  const std::string path = root_ + "/" + name;
  if (const int failure = WriteExtractedFile(path, bytes, true); failure != 0) {
    diagnostics.error(path, "cannot write the file: " + FileErrorText(failure));
    // The claim is given back, so holds and files do not count a file that was not written.
    written_.erase(record);
    return false;
  }
  return true;
}

bool ImportTarget::holds(std::string_view relative) const {
  return written_.count(RecordNameForPath(relative)) > 0;
}

void ImportTarget::finish(ImportedBook book, const std::string& source, Diagnostics& diagnostics) {
  const auto names_page = [this](std::string_view reference) {
    // Anchors are cut off because only whole files are recorded as written.
    const Bytes path(reference.substr(0, reference.find('#')));
    return !path.empty() && holds(path);
  };
  // Whatever a reader gave, the outline must be one the build takes.
  std::vector<OutlineEntry> fitting;
  bool too_deep = false;
  for (OutlineEntry& entry : book.contents) {
    entry.caption = FitOutlineCaption(entry.caption);
    // An entry without a usable caption shows its page path; with neither it is dropped.
    if (entry.caption.empty()) entry.caption = FitOutlineCaption(entry.page);
    if (entry.caption.empty()) continue;
    // A page the outline cannot carry (a control, a "|", blanks at an end) keeps its caption.
    const bool awkward = std::any_of(entry.page.begin(), entry.page.end(),
                                     [](char c) { return IsBlankOrControl(c) && c != ' '; }) ||
                         entry.page.find('|') != Bytes::npos ||
                         TrimBlankAndControl(entry.page).size() != entry.page.size();
    // Only the link is given up, so the entry stays as a heading and entries nested below it keep
    // their parent.
    if (entry.page.size() > kTocSlotCapacity || awkward) entry.page.clear();
    // Each entry may go at most one level below the last one kept: depths 0, 3, 3 become 0, 1, 2.
    // Negative depths become 0.
    const int deepest = fitting.empty() ? 0 : fitting.back().depth + 1;
    entry.depth = std::max(0, std::min(entry.depth, deepest));
    if (entry.depth > kMaxOutlineDepth) {
      too_deep = true;
      continue;
    }
    // Entries beyond kMaxTocNodes are dropped.
    if (fitting.size() == kMaxTocNodes) break;
    fitting.push_back(std::move(entry));
  }
  if (too_deep) {
    diagnostics.warning(source, "contents nested deeper than " + std::to_string(kMaxOutlineDepth) +
                                    " levels; the deeper entries are left out");
  }
  book.contents = std::move(fitting);
  size_t missing = 0;
  for (OutlineEntry& entry : book.contents) {
    if (entry.page.empty() || names_page(entry.page)) continue;
    // Every missing page is counted but only the first few are named; the rest are summed up in
    // one warning after the loop.
    if (++missing <= kShownWarningsOfAKind) {
      diagnostics.warning(source, "the contents entry '" + entry.caption + "' names '" +
                                      entry.page +
                                      "', which the source does not hold; kept as "
                                      "a heading");
    }
    entry.page.clear();
  }
  if (missing > kShownWarningsOfAKind) {
    diagnostics.warning(source, std::to_string(missing - kShownWarningsOfAKind) +
                                    " more contents entries name pages the source does not hold");
  }
  // The first entry that still has a page takes over. Links to missing pages were cleared above,
  // so the page found here was written.
  if (book.home.empty() || !names_page(book.home)) {
    if (!book.home.empty())
      diagnostics.warning(source, "the first page '" + book.home + "' is not in the source");
    book.home.clear();
    for (const OutlineEntry& entry : book.contents) {
      if (!entry.page.empty()) {
        book.home = entry.page;
        break;
      }
    }
  }
  // Thrown before any of the builder's own files is written, though the source's files are already
  // in the folder.
  if (book.home.empty()) throw ImportError(source + ": names no page to open first");
  NewBookSettings settings;
  settings.title = FitOutlineCaption(book.title);
  if (settings.title.empty()) settings.title = "Imported book";
  settings.author = FitOutlineCaption(book.author);
  settings.home = book.home;
  // Must agree with the condition for writing the outline file below, so that the settings do not
  // announce a contents file that is absent.
  settings.use_toc = !book.contents.empty();

  // Writes directly because write refuses exactly these names. A failure is reported and the
  // remaining files are still attempted.
  const auto write_own = [&](std::string_view name, const Bytes& text) {
    const std::string path = root_ + "/" + std::string(name);
    if (const int failure = WriteExtractedFile(path, text, true); failure != 0)
      diagnostics.error(path, "cannot write the file: " + FileErrorText(failure));
  };
  write_own(kSettingsFile, BookIniText(settings, FreshBookNumber()));
  if (!book.contents.empty()) write_own(kOutlineFile, OutlineText(book.contents));
  if (!book.ignored.empty()) {
    Bytes text =
        "# The source's files for its own tools (search, indexes, sources): kept here, left\n"
        "# out of the book. Remove a line to put them into the book.\n";
    for (const std::string& line : book.ignored) text += line + "\n";
    write_own(kIgnoreFile, text);
  }
}

}  // namespace ebook
