// Sphinx HTML output: the master document renders its toctree as nested lists.
#include "ebook-build/import/folder_imports.h"
#include "ebook-build/import/nav_contents.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/import/source_folder.h"
#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"

namespace ebook {

namespace {

constexpr std::string_view kToctree{"class=\"toctree-wrapper"};

struct Toctree {
  std::string document;  // its path in the folder
  std::vector<OutlineEntry> contents;
};

// Every toctree of the document, each under its caption when it has one.
Toctree ReadToctrees(const std::string& folder, const std::string& document,
                     Diagnostics& diagnostics) {
  Toctree toctree;
  toctree.document = document;
  Bytes html;
  if (ReadWholeFileError(folder + "/" + document, html) != 0) return toctree;
  const std::string place = folder + "/" + document;
  for (size_t wrapper = FindTagWith(html, kToctree); wrapper != Bytes::npos;) {
    const size_t list = FindList(html, wrapper);
    if (list == Bytes::npos) break;
    int offset = 0;
    const size_t caption = FindTagWith(html, "class=\"caption-text\"", wrapper);
    if (caption != Bytes::npos && caption < list) {
      OutlineEntry heading;
      heading.caption = ElementText(html, caption);
      if (!heading.caption.empty()) {
        toctree.contents.push_back(heading);
        offset = 1;
      }
    }
    size_t end = 0;
    std::vector<OutlineEntry> entries =
        NavContents(ReadNavList(html, list, end), document, place, diagnostics, offset);
    toctree.contents.insert(toctree.contents.end(), entries.begin(), entries.end());
    wrapper = FindTagWith(html, kToctree, end);
  }
  return toctree;
}

}  // namespace

bool IsSphinxOutput(const std::string& folder) {
  return IsFolderOrLinkToOne(folder + "/_static") &&
         (PathExists(folder + "/searchindex.js") || PathExists(folder + "/objects.inv"));
}

ImportedBook ImportSphinx(const std::string& folder, ImportTarget& target,
                          Diagnostics& diagnostics) {
  CopySourceFolder(folder, target, diagnostics);
  ImportedBook book;
  book.home = "index.html";
  const Bytes index = ReadSourceFile(folder + "/index.html");
  // "Page — Project 1.0 documentation": the project's part names the book.
  Bytes title = PageTitle(index).value_or("");
  if (const size_t dash = title.rfind("\u2014"); dash != Bytes::npos)
    title = CollapseBlanks(title.substr(dash + 3));
  book.title = title;

  // The master document is the one whose toctree holds the most; a landing page has none.
  Toctree best = ReadToctrees(folder, "index.html", diagnostics);
  if (PathExists(folder + "/contents.html")) {
    Diagnostics scratch;
    Toctree other = ReadToctrees(folder, "contents.html", scratch);
    if (other.contents.size() > best.contents.size()) {
      best = std::move(other);
      for (const Diagnostic& each : scratch.all()) diagnostics.warning(each.path, each.text);
    }
  }
  if (best.contents.empty()) {
    diagnostics.warning(folder + "/index.html",
                        "no toctree found in index.html or contents.html: the book gets no "
                        "contents");
  } else if (best.document != "index.html") {
    // The master document opens the contents, under the landing page.
    OutlineEntry master;
    master.caption = FitOutlineCaption(
        PageTitle(ReadSourceFile(folder + "/" + best.document)).value_or(best.document));
    if (const size_t dash = master.caption.find(" \u2014 "); dash != Bytes::npos)
      master.caption.resize(dash);
    master.page = best.document;
    best.contents.insert(best.contents.begin(), master);
  }
  book.contents = std::move(best.contents);
  // Only what is there: a pattern that matches nothing is a warning of its own.
  for (const auto& [probe, line] : std::initializer_list<std::pair<const char*, const char*>>{
           {"_sources", "/_sources/"},
           {"objects.inv", "/objects.inv"},
           {"searchindex.js", "/searchindex.js"},
           {"search.html", "/search.html"},
           {"genindex.html", "/genindex*.html"}}) {
    if (PathExists(folder + "/" + probe)) book.ignored.push_back(line);
  }
  return book;
}

}  // namespace ebook
