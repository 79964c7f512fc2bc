/*
 * Prepares a folder of pages for its first build by writing a settings file and a table of
 * contents. NewBook scans the folder, picks the page to open with, orders the HTML pages around
 * that page's links and gives each a caption. Both texts then go through WriteNew, which leaves an
 * existing file alone. Problems with single pages are warnings, and only errors make the run fail.
 */
#include "ebook-build/new_book.h"

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ebook-build/book_checks.h"
#include "ebook-build/book_folder.h"
#include "ebook-build/book_ini_template.h"
#include "ebook-build/extracted_file.h"
#include "ebook-build/html_page_links.h"
#include "ebook-build/page_links.h"
#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"

namespace ebook {

namespace {

// The first page of a folder of pages, as its path in the folder; none without HTML pages.
std::optional<size_t> FirstPage(const std::vector<PageFile>& pages) {
  // The wanted names form the outer loop, so INDEX.HTML wins even when INDEX.HTM stands before it
  // in `pages`. The result is an index into `pages`.
  for (const std::string_view wanted : {"INDEX.HTML", "INDEX.HTM"}) {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].record_name == wanted) return i;
  }
  for (size_t i = 0; i < pages.size(); ++i)
    if (IsHtmlPageName(pages[i].record_name)) return i;
  return std::nullopt;
}

// Written only when missing; true when written.
bool WriteNew(const std::string& folder, std::string_view name, const Bytes& text,
              std::ostream& out, Diagnostics& diagnostics) {
  const std::string path = folder + "/" + std::string(name);
  const int failure = WriteExtractedFile(path, text, true);
  // An existing file is reported on `out` and not as an error, so running the command again on a
  // finished folder still succeeds.
  if (failure == EEXIST) {
    out << path << ": exists, left as it is\n";
    return false;
  }
  if (failure != 0) {
    diagnostics.error(path, "cannot write the file: " + FileErrorText(failure));
    return false;
  }
  out << path << ": written\n";
  return true;
}

}  // namespace

bool NewBook(const std::string& folder, std::ostream& out, Diagnostics& diagnostics) {
  // The caller's diagnostics may already hold errors; only those added from here on decide the
  // result.
  const size_t errors_before = diagnostics.error_count();
  if (!IsFolder(folder)) {
    diagnostics.error(folder,
                      "is no folder: new writes book.ini and toc.txt into a folder of "
                      "pages");
    return false;
  }
  // The folder as a build will see it; the missing book.ini is what this command is for.
  Diagnostics scan;
  const BookFolder book = ScanBookFolder(folder, scan);
  const std::optional<size_t> first = FirstPage(book.pages);
  if (!first) {
    diagnostics.error(folder, "holds no HTML page (.htm, .html): a book needs one to open");
    return false;
  }

  std::map<Bytes, size_t> by_record;
  // emplace keeps the first page when two share a record name, so a link leads to the earlier one.
  for (size_t i = 0; i < book.pages.size(); ++i) by_record.emplace(book.pages[i].record_name, i);
  // A page that cannot be read costs a warning and stays in the running for the contents.
  const auto read_page = [&](size_t index) {
    Bytes bytes;
    if (const int error = ReadWholeFileError(book.pages[index].file.disk_path, bytes); error != 0)
      diagnostics.warning(book.pages[index].file.disk_path,
                          "cannot read the file: " + FileErrorText(error));
    return bytes;
  };
  std::map<size_t, Bytes> titles;
  const auto caption_of = [&](size_t index, const Bytes& html) {
    const std::optional<Bytes> title = PageTitle(html);
    Bytes caption = FitOutlineCaption(title.value_or(book.pages[index].file.relative_path));
    // The path stands in twice: above for a page without a title, here for a title of which
    // fitting leaves nothing.
    return caption.empty() ? book.pages[index].file.relative_path : caption;
  };

  // The first page, the HTML pages its links lead to in their order, then the rest by name.
  const Bytes first_html = read_page(*first);
  std::vector<size_t> order{*first};
  std::set<size_t> placed{*first};
  for (const PageLink& link : ReadHtmlPage(first_html).links) {
    const ResolvedLink resolved = ResolvePageLink(book.pages[*first].record_name, link.target);
    // Links that do not resolve to a record, or that name a record which is no HTML page of this
    // folder, add nothing to the contents.
    if (resolved.kind != LinkKind::kRecord) continue;
    const auto found = by_record.find(resolved.record_name);
    if (found == by_record.end() || !IsHtmlPageName(found->first)) continue;
    // insert() reports true only the first time, so a page linked twice, or a link back to the
    // first page, gives no second entry.
    if (placed.insert(found->second).second) order.push_back(found->second);
  }
  for (size_t i = 0; i < book.pages.size(); ++i) {
    if (IsHtmlPageName(book.pages[i].record_name) && placed.insert(i).second) order.push_back(i);
  }

  std::vector<OutlineEntry> entries;
  for (const size_t index : order) {
    OutlineEntry entry;
    entry.caption = caption_of(index, index == *first ? first_html : read_page(index));
    entry.page = book.pages[index].file.relative_path;
    // Tested before the count below, so a page left out here uses up none of the kMaxTocNodes
    // places.
    if (entry.page.size() > kTocSlotCapacity || entry.caption.size() > kTocSlotCapacity) {
      diagnostics.warning(book.pages[index].file.disk_path,
                          "its path is longer than a contents entry holds; left out of toc.txt");
      continue;
    }
    // The first page and those it links to come earliest in `order`, so a full outline loses the
    // unlinked pages first.
    if (entries.size() == kMaxTocNodes) break;
    entries.push_back(std::move(entry));
  }

  NewBookSettings settings;
  settings.home = book.pages[*first].file.relative_path;
  settings.title = FitOutlineCaption(PageTitle(first_html).value_or("My book"));
  // The two files are written independently: one that exists or fails does not keep the other from
  // being written.
  WriteNew(folder, kSettingsFile, BookIniText(settings, FreshBookNumber()), out, diagnostics);
  WriteNew(folder, kOutlineFile, OutlineText(entries), out, diagnostics);
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
