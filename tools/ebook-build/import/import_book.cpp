#include "ebook-build/import/import_book.h"

#include "ebook-build/import/folder_imports.h"
#include "ebook-build/import/import_target.h"
#include "ebook-build/import/source_folder.h"
#include "platform/os_files.h"

namespace ebook {

namespace {

constexpr const char* kExpected =
    "expected an EPUB (.epub), a compiled HTML help file (.chm), or an mdBook or Sphinx HTML "
    "output folder";

}  // namespace

bool ImportBook(const std::string& source, const std::string& folder, std::ostream& out,
                Diagnostics& diagnostics) {
  const size_t errors_before = diagnostics.error_count();
  try {
    if (!PathExists(source)) throw ImportError(source + ": no such file or folder; " + kExpected);
    if (!IsFolderOrLinkToOne(source))
      throw ImportError(source + ": not a kind this builder reads; " + std::string(kExpected));
    const bool mdbook = IsMdBookOutput(source);
    if (!mdbook && !IsSphinxOutput(source))
      throw ImportError(source +
                        ": a folder, but neither mdBook output (book.js) nor Sphinx "
                        "output (_static/ with searchindex.js or objects.inv); " +
                        std::string(kExpected));
    ImportTarget target(folder);
    ImportedBook book = mdbook ? ImportMdBook(source, target, diagnostics)
                               : ImportSphinx(source, target, diagnostics);
    const size_t entries = book.contents.size();
    target.finish(std::move(book), source, diagnostics);
    out << (mdbook ? "mdBook" : "Sphinx") << " output: " << target.files() << " files and "
        << entries << " contents entries written to " << folder << '\n';
  } catch (const ImportError& failure) {
    const std::string text = failure.what();
    diagnostics.error(source,
                      text.rfind(source + ": ", 0) == 0 ? text.substr(source.size() + 2) : text);
  }
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
