// mdBook output: every page carries the sidebar, the book's contents as nested lists.
#include "ebook-build/import/folder_imports.h"
#include "ebook-build/import/mdbook_summary.h"
#include "ebook-build/import/nav_contents.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/import/source_folder.h"
#include "ebook-build/page_title.h"
#include "os/os_files.h"

namespace ebook {

namespace {

// The single-quoted string that toc.js assigns to innerHTML, its escapes undone.
std::optional<Bytes> ScriptSidebar(std::string_view script) {
  // The string starts at the first single quote after the first innerHTML.
  const size_t assign = script.find("innerHTML");
  if (assign == std::string_view::npos) return std::nullopt;
  const size_t open = script.find('\'', assign);
  if (open == std::string_view::npos) return std::nullopt;
  Bytes html;
  for (size_t i = open + 1; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '\'') return html;
    // The backslash is dropped and the character after it kept, so an escaped quote does not end
    // the string.
    if (c == '\\' && i + 1 < script.size()) {
      html += script[++i];
      continue;
    }
    html += c;
  }
  // Without a closing quote nothing is returned, rather than a cut-off sidebar.
  return std::nullopt;
}

// The value of `key` in the TOML table `[table]`, when it is a plain quoted string.
std::optional<std::string> TomlValue(std::string_view toml, std::string_view table,
                                     std::string_view key) {
  std::string_view current;
  while (!toml.empty()) {
    const size_t end = toml.find('\n');
    const std::string_view line = TrimBlankAndControl(toml.substr(0, end));
    toml.remove_prefix(end == std::string_view::npos ? toml.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      // For "[build]" the bracket is at 6, so 5 characters from 1 give "build".
      current = TrimBlankAndControl(line.substr(1, line.find(']') - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (current != table || equals == std::string_view::npos ||
        TrimBlankAndControl(line.substr(0, equals)) != key)
      continue;
    const std::string_view value = TrimBlankAndControl(line.substr(equals + 1));
    // The length check keeps a lone quote from serving as both ends. A value that fails here does
    // not stop the search; the caller falls back to its default when none is found.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      const std::string text(value.substr(1, value.size() - 2));
      // Never a way out of the source folder.
      if (!text.empty() && text.front() != '/' && text.find("..") == std::string::npos) return text;
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsMdBookSource(const std::string& folder) {
  return PathExists(folder + "/book.toml");
}

bool IsMdBookOutput(const std::string& folder) {
  if (PathExists(folder + "/book.js")) return true;
  Bytes index;
  if (ReadWholeFileError(folder + "/index.html", index) != 0) return false;
  return index.find("Book generated using mdBook") != Bytes::npos;
}

// Settles the output folder first, then copies it whole, then reads title and contents from the
// source side, not from the copy. A source folder without output raises ImportError before
// anything is copied; an index.html that cannot be read does so only after the copy.
ImportedBook ImportMdBook(const std::string& source, ImportTarget& target,
                          Diagnostics& diagnostics) {
  // A source folder: its output folder holds the pages, SUMMARY.md the contents.
  std::string folder = source;
  std::string summary_path;
  if (Bytes toml; ReadWholeFileError(source + "/book.toml", toml) == 0) {
    // With build-dir = "out" the pages come from source/out, without the key from source/book.
    folder = source + "/" + TomlValue(toml, "build", "build-dir").value_or("book");
    summary_path = source + "/" + TomlValue(toml, "book", "src").value_or("src") + "/SUMMARY.md";
    if (!IsMdBookOutput(folder)) {
      throw ImportError(source + ": an mdBook source folder, but " + folder +
                        " holds no mdBook output; run 'mdbook build' first");
    }
  }
  CopySourceFolder(folder, target, diagnostics);
  ImportedBook book;
  book.home = "index.html";
  const std::string index_path = folder + "/index.html";
  const Bytes index = ReadSourceFile(index_path);
  if (const size_t menu = FindTagWith(index, "class=\"menu-title\""); menu != Bytes::npos) {
    book.title = ElementText(index, menu);
  }
  if (book.title.empty()) book.title = PageTitle(index).value_or("");

  // Newer mdBook writes the sidebar once (toc.html, toc.js); older ones into every page.
  std::string place;
  Bytes sidebar;
  // A position in `sidebar`, so the two must change together. While it is npos the next place is
  // tried, also when a file was there but held no list.
  size_t list = Bytes::npos;
  if (Bytes toc; ReadWholeFileError(folder + "/toc.html", toc) == 0) {
    place = folder + "/toc.html";
    sidebar = std::move(toc);
    list = FindList(sidebar, 0);
  }
  if (list == Bytes::npos) {
    if (const size_t nav = FindTagWith(index, "id=\"sidebar\""); nav != Bytes::npos) {
      place = index_path;
      sidebar = index;
      // Starting at the sidebar skips lists that stand earlier in the page.
      list = FindList(sidebar, nav);
    }
  }
  if (list == Bytes::npos) {
    if (Bytes script; ReadWholeFileError(folder + "/toc.js", script) == 0) {
      if (std::optional<Bytes> html = ScriptSidebar(script)) {
        place = folder + "/toc.js";
        sidebar = std::move(*html);
        list = FindList(sidebar, 0);
      }
    }
  }
  // For a source folder SUMMARY.md wins over a sidebar; the warning comes only when neither can be
  // read.
  if (Bytes summary; !summary_path.empty() && ReadWholeFileError(summary_path, summary) == 0) {
    book.contents = ReadMdBookSummary(summary);
  } else if (list == Bytes::npos) {
    diagnostics.warning(index_path,
                        "no sidebar found (toc.html, id=\"sidebar\", toc.js): the "
                        "book gets no contents");
  } else {
    size_t end = 0;
    // Links from toc.html and toc.js are resolved as if they stood in index.html, at the folder's
    // top.
    book.contents = NavContents(ReadNavList(sidebar, list, end), "index.html", place, diagnostics);
  }
  // These files were copied with the rest; only those present are listed.
  for (const char* own : {"searchindex.js", "searchindex.json", "print.html"}) {
    if (PathExists(folder + "/" + own)) book.ignored.push_back("/" + std::string(own));
  }
  return book;
}

}  // namespace ebook
