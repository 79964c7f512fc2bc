/*
 * Checks that the references in a book's settings, outline, HTML pages and style sheets lead to
 * page records the book holds. A reference becomes a list of lookup names, which are tried in
 * order against the shared PageNames set. A home or outline entry that names no page is an error,
 * while a broken link inside a page is only a warning. Anchors cannot be settled here, since the
 * page that holds one may be read later, so pages and references are both collected in
 * AnchorChecks.
 */
#include "ebook-build/book_checks.h"

#include "ebook-build/data_flag_checks.h"
#include "ebook-build/html_page_links.h"
#include "ebook-build/page_links.h"
#include "ebook-build/page_reference.h"
#include "ebook-build/setting_checks.h"
#include "ebook-build/setting_line.h"
#include "ebook-build/style_sheet_links.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"

namespace ebook {

namespace {

constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF"};

bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() &&
         LowerAsciiLetters(text.substr(0, lower_prefix.size())) == lower_prefix;
}

// The mark counts anywhere in the link and in either case. What follows the '#' of such a link is
// not an anchor, so callers leave it out of the anchor checks.
bool IsCommandLink(std::string_view link) {
  return UpperAsciiLetters(link).find("#DO#") != Bytes::npos;
}

// Gives back the name that matched, not just whether one did, because CheckLink files the anchor
// reference under that very page. The first match wins, so the order of the lookup names matters.
std::optional<Bytes> FoundPage(const PageNames& pages, const std::vector<Bytes>& lookup_names) {
  for (const Bytes& name : lookup_names) {
    if (pages.count(name) > 0) return name;
  }
  return std::nullopt;
}

// The anchor of a reference from the top of the book (home, an outline entry), to be checked.
void AddTopReference(std::string_view reference, const std::string& path, int line,
                     const std::string& what, AnchorChecks& anchors) {
  const std::optional<Bytes> fragment = FragmentOf(reference);
  if (!fragment || IsCommandLink(reference)) return;
  const PageReference split = SplitPageReference(reference);
  // All the lookup names go along, where CheckLink passes only the one it found. Callers come here
  // only after NamesPage has accepted the same reference, so a missing page is not reported from
  // here.
  anchors.add_reference(
      {path, line, what, LookupNames(UndoPercentEscapes(split.path), split.query), *fragment});
}

// Where the page's relative links start: the page itself, or the folder its <base> names.
// nullopt when the base leads out of the book (to the web, or above its top folder), so that
// relative links no longer name its files.
std::optional<Bytes> LinkBase(const PageFile& page, const HtmlPageLinks& html,
                              Diagnostics& diagnostics) {
  if (!html.base) return page.record_name;
  const std::string_view href = TrimBlankAndControl(html.base->target);
  // An empty base, or one of a query or an anchor alone, is the page's own address.
  if (href.empty() || href.front() == '#' || href.front() == '?') return page.record_name;
  // The base may itself be relative, so it is resolved from the page's own record before any link
  // is resolved from it.
  const ResolvedLink resolved = ResolvePageLink(page.record_name, href);
  if (resolved.kind == LinkKind::kRecord) return resolved.record_name;
  if (resolved.kind == LinkKind::kOutside) {
    diagnostics.warning(page.file.disk_path, html.base->line,
                        "the base '" + html.base->target + "' leads outside the book",
                        "a link outside the book");
  }
  return std::nullopt;
}

// Links are resolved from `base`, but messages name the file of `page`; the two differ when the
// page has a <base>. A null `anchors` checks the file only and ignores the link's fragment.
void CheckLink(const PageFile& page, std::string_view base, const PageLink& link,
               const PageNames& pages, Diagnostics& diagnostics, AnchorChecks* anchors) {
  const ResolvedLink resolved = ResolvePageLink(base, link.target);
  if (resolved.kind == LinkKind::kOutside) {
    diagnostics.warning(page.file.disk_path, link.line,
                        "the link '" + link.target + "' leads outside the book",
                        "a link outside the book");
    return;
  }
  // A link that is neither a record nor outside the book has nothing to look up and passes without
  // a message.
  if (resolved.kind != LinkKind::kRecord) return;
  const std::optional<Bytes> found = FoundPage(pages, resolved.lookup_names);
  if (!found) {
    diagnostics.warning(page.file.disk_path, link.line,
                        "the link '" + link.target + "' names no file of the book",
                        "a link to a missing file");
    return;
  }
  if (anchors == nullptr) return;
  if (const std::optional<Bytes> fragment = FragmentOf(TrimBlankAndControl(link.target))) {
    anchors->add_reference(
        {page.file.disk_path, link.line, "the link '" + link.target + "'", {*found}, *fragment});
  }
}

void CheckHtmlPage(const PageFile& page, std::string_view content, const PageNames& pages,
                   Diagnostics& diagnostics, AnchorChecks& anchors) {
  const HtmlPageLinks html = ReadHtmlPage(content);
  // A page left unread has no known places, so links into it are not checked either.
  if (!html.not_read.empty()) {
    diagnostics.warning(page.file.disk_path, html.not_read);
    return;
  }
  // The page's anchors are added before its links are walked, and even when its base leads out of
  // the book, since other pages may still link into it.
  anchors.add_page(page.record_name, html.anchors);
  const std::optional<Bytes> base = LinkBase(page, html, diagnostics);
  for (const PageLink& link : html.links) {
    const std::string_view target = TrimBlankAndControl(link.target);
    if (!target.empty() && target.front() == '#') {
      // A place in this page; with a base it is a place in the base's page, not checked.
      if (html.base || IsCommandLink(target)) continue;
      // The page is known to exist, so no lookup is made: "#part" is filed as anchor "part" of
      // this page's own record.
      anchors.add_reference({page.file.disk_path,
                             link.line,
                             "the link '" + link.target + "'",
                             {page.record_name},
                             Bytes(target.substr(1))});
      continue;
    }
    // Without a usable base only full addresses of the book itself can still be resolved. They do
    // not depend on the base, so the page's own name can be passed in its place below.
    if (!base && !StartsWithNoCase(target, "http://ebook/")) continue;
    CheckLink(page, base.value_or(page.record_name), link, pages, diagnostics, &anchors);
  }
}

}  // namespace

bool FindsPage(const PageNames& pages, const std::vector<Bytes>& lookup_names) {
  return FoundPage(pages, lookup_names).has_value();
}

bool IsHtmlPage(std::string_view record_name) {
  const std::string_view extension = RecordExtension(record_name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".XHTML" ||
         extension == ".XHT" || extension == ".SHTML";
}

bool IsStyleSheet(std::string_view record_name) {
  return RecordExtension(record_name) == ".CSS";
}

void CheckBookHasPages(const BookFolder& book, Diagnostics& diagnostics) {
  if (!book.pages.empty()) return;
  diagnostics.error(book.root,
                    "the book holds no page: the viewer would open on its \"not in the book\" "
                    "page");
}

// The reference is split before its percent escapes are undone, so an escaped "%23" in a file name
// becomes '#' only afterwards and is not taken for the start of an anchor.
bool NamesPage(const PageNames& pages, std::string_view reference) {
  const PageReference split = SplitPageReference(reference);
  return FindsPage(pages, LookupNames(UndoPercentEscapes(split.path), split.query));
}

// The caller must make sure that book.settings holds a file, as it is dereferenced unchecked. The
// raw text is checked first, then the values read from it are compared with the folder's files.
void CheckSettings(const BookFolder& book, std::string_view settings_text, const PageNames& pages,
                   Diagnostics& diagnostics, AnchorChecks& anchors) {
  const std::string& path = book.settings->disk_path;
  // substr stops at the end of the text, so an empty or very short file is compared without harm.
  if (settings_text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    diagnostics.warning(path, 1,
                        "the file begins with a UTF-8 byte-order mark; the viewer then ignores "
                        "the keys of its first section");
  }
  CheckSettingNames(path, settings_text, diagnostics);
  CheckRepeatedKeys(path, settings_text, diagnostics);
  CheckSettingValues(path, settings_text, diagnostics);
  CheckDataFlags(path, settings_text, diagnostics);
  const SettingsText settings(settings_text);
  const DevoSettingsValues values = ReadDevoSettings(settings);
  // Trimmed first, so a home of blanks alone is reported as empty and not as a page with a blank
  // name.
  const Bytes home(TrimBlankAndControl(values.home));
  const int home_line = SettingLine(settings_text, "cSettings", "home");
  if (home.empty()) {
    diagnostics.error(path, home_line,
                      "[cSettings] home, the book's first page, is missing or empty: the viewer "
                      "would open on its \"not in the book\" page (write home=index.htm)");
  } else if (!NamesPage(pages, home)) {
    diagnostics.error(path, home_line,
                      "home names the page '" + home + "', which is not in the book");
  } else {
    AddTopReference(home, path, home_line, "home '" + home + "'", anchors);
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
  if (DataFlag(values.DATA, kDataLogo) == '1' && !book.logo) {
    diagnostics.warning(path, SettingLine(settings_text, "cSettings", "DATA"),
                        "DATA position 16 asks for the book's logo, but the folder has no "
                        "toolbar/logo.bmp");
  }
}

void CheckOutlinePages(const BookFile& outline, const std::vector<OutlineEntry>& entries,
                       const PageNames& pages, Diagnostics& diagnostics, AnchorChecks& anchors) {
  for (const OutlineEntry& entry : entries) {
    // An entry without a page refers to nothing, so it is neither an error nor an anchor
    // reference.
    if (entry.page.empty()) continue;
    if (NamesPage(pages, entry.page)) {
      AddTopReference(entry.page, outline.disk_path, entry.line, "'" + entry.page + "'", anchors);
      continue;
    }
    diagnostics.error(outline.disk_path, entry.line,
                      "'" + entry.page + "' names no page of the book");
  }
}

// Pages that are neither HTML nor style sheets are passed over, and nothing is added to `anchors`
// for them.
void CheckPageLinks(const PageFile& page, std::string_view content, const PageNames& pages,
                    Diagnostics& diagnostics, AnchorChecks& anchors) {
  if (IsHtmlPage(page.record_name)) {
    CheckHtmlPage(page, content, pages, diagnostics, anchors);
  } else if (IsStyleSheet(page.record_name)) {
    // A style sheet's addresses start at the sheet itself.
    for (const PageLink& link : FindStyleSheetLinks(content)) {
      CheckLink(page, page.record_name, link, pages, diagnostics, nullptr);
    }
  }
}

}  // namespace ebook
