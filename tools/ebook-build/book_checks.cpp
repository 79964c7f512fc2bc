#include "ebook-build/book_checks.h"

#include "ebook-build/page_links.h"
#include "ebook-build/page_reference.h"
#include "ebook-build/setting_checks.h"
#include "ebook-build/setting_line.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"

namespace ebook {

namespace {

constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF"};

bool IsHtmlPage(std::string_view record_name) {
  const std::string_view extension = RecordExtension(record_name);
  return extension == ".HTM" || extension == ".HTML";
}

}  // namespace

bool FindsPage(const PageNames& pages, const std::vector<Bytes>& lookup_names) {
  for (const Bytes& name : lookup_names) {
    if (pages.count(name) > 0) return true;
  }
  return false;
}

bool NamesPage(const PageNames& pages, std::string_view reference) {
  const PageReference split = SplitPageReference(reference);
  return FindsPage(pages, LookupNames(UndoPercentEscapes(split.path), split.query));
}

void CheckSettings(const BookFolder& book, std::string_view settings_text, const PageNames& pages,
                   Diagnostics& diagnostics) {
  const std::string& path = book.settings->disk_path;
  if (settings_text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    diagnostics.warning(path, 1,
                        "the file begins with a UTF-8 byte-order mark; the viewer then ignores "
                        "the keys of its first section");
  }
  CheckSettingNames(path, settings_text, diagnostics);
  CheckSettingValues(path, settings_text, diagnostics);
  const SettingsText settings(settings_text);
  const DevoSettingsValues values = ReadDevoSettings(settings);
  const Bytes home(TrimBlankAndControl(values.home));
  if (!home.empty() && !NamesPage(pages, home)) {
    diagnostics.error(path, SettingLine(settings_text, "cSettings", "home"),
                      "home names the page '" + home + "', which is not in the book");
  }
  if (values.UseTOC && !book.outline) {
    diagnostics.warning(path, SettingLine(settings_text, "PFiles", "UseTOC"),
                        "UseTOC asks for a table of contents, but the folder has no toc.txt");
  }
  if (!values.UseTOC && book.outline) {
    diagnostics.warning(path, SettingLine(settings_text, "PFiles", "UseTOC"),
                        "the folder has a toc.txt, but [PFiles] UseTOC is not switched on, so "
                        "the viewer does not load the table of contents");
  }
  if (DataFlag(values.DATA, 16) == '1' && !book.logo) {
    diagnostics.warning(path, SettingLine(settings_text, "cSettings", "DATA"),
                        "DATA position 16 asks for the book's logo, but the folder has no "
                        "toolbar/logo.bmp");
  }
}

void CheckOutlinePages(const BookFile& outline, const std::vector<OutlineEntry>& entries,
                       const PageNames& pages, Diagnostics& diagnostics) {
  for (const OutlineEntry& entry : entries) {
    if (entry.page.empty() || NamesPage(pages, entry.page)) continue;
    diagnostics.error(outline.disk_path, entry.line,
                      "'" + entry.page + "' names no page of the book");
  }
}

void CheckPageLinks(const PageFile& page, std::string_view content, const PageNames& pages,
                    Diagnostics& diagnostics) {
  if (!IsHtmlPage(page.record_name)) return;
  for (const PageLink& link : FindPageLinks(content)) {
    const ResolvedLink resolved = ResolvePageLink(page.record_name, link.target);
    if (resolved.kind == LinkKind::kOutside) {
      diagnostics.warning(page.file.disk_path, link.line,
                          "the link '" + link.target + "' leads outside the book",
                          "a link outside the book");
    } else if (resolved.kind == LinkKind::kRecord && !FindsPage(pages, resolved.lookup_names)) {
      diagnostics.warning(page.file.disk_path, link.line,
                          "the link '" + link.target + "' names no file of the book",
                          "a link to a missing file");
    }
  }
}

}  // namespace ebook
