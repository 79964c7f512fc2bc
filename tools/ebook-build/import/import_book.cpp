/*
 * Runs one import from source to finished book folder. KindOf picks the reader by looking at the
 * source, the reader fills the ImportTarget and returns an ImportedBook, and the target's finish
 * writes the book's own files. An ImportError from any of these steps becomes a diagnostic here,
 * so callers see only the returned result.
 */
#include "ebook-build/import/import_book.h"

#include "ebook-build/import/chm_import.h"
#include "ebook-build/import/epub_import.h"
#include "ebook-build/import/folder_imports.h"
#include "ebook-build/import/import_target.h"
#include "ebook-build/import/source_folder.h"
#include "os/os_files.h"

namespace ebook {

namespace {

constexpr const char* kExpected =
    "expected an EPUB (.epub), a compiled HTML help file (.chm), or an mdBook or Sphinx HTML "
    "output folder";

enum class SourceKind { kEpub, kChm, kMdBook, kSphinx };

// Told by the content, never by the name alone.
SourceKind KindOf(const std::string& source) {
  if (!PathExists(source)) throw ImportError(source + ": no such file or folder; " + kExpected);
  // Folders are settled first, so the checks of leading bytes below run on files only.
  if (IsFolderOrLinkToOne(source)) {
    if (IsMdBookOutput(source) || IsMdBookSource(source)) return SourceKind::kMdBook;
    if (IsSphinxOutput(source)) return SourceKind::kSphinx;
    throw ImportError(source +
                      ": a folder, but neither mdBook output (book.js) nor Sphinx output "
                      "(_static/ with searchindex.js or objects.inv); " +
                      kExpected);
  }
  if (IsZipFile(source)) return SourceKind::kEpub;
  if (IsChmFile(source)) return SourceKind::kChm;
  throw ImportError(source + ": not a kind this builder reads; " + kExpected);
}

}  // namespace

bool ImportBook(const std::string& source, const std::string& folder, std::ostream& out,
                Diagnostics& diagnostics) {
  // The diagnostics may already hold errors, so success is judged by whether the count grew.
  // Errors reported without an exception, such as a single unreadable EPUB entry, also make the
  // result false.
  const size_t errors_before = diagnostics.error_count();
  try {
    const SourceKind kind = KindOf(source);
    // Made only once the kind is known, so an unknown source leaves no new folder behind.
    ImportTarget target(folder);
    ImportedBook book;
    const char* kind_name = "";
    switch (kind) {
      case SourceKind::kEpub:
        book = ImportEpub(source, target, diagnostics);
        kind_name = "EPUB";
        break;
      case SourceKind::kChm:
        book = ImportChm(source, target, diagnostics);
        kind_name = "compiled HTML help";
        break;
      case SourceKind::kMdBook:
        book = ImportMdBook(source, target, diagnostics);
        kind_name = "mdBook output";
        break;
      case SourceKind::kSphinx:
        book = ImportSphinx(source, target, diagnostics);
        kind_name = "Sphinx output";
        break;
    }
    // Counted now because the book is moved into finish.
    const size_t entries = book.contents.size();
    target.finish(std::move(book), source, diagnostics);
    out << kind_name << ": " << target.files() << " files and " << entries
        << " contents entries written to " << folder << '\n';
  } catch (const ImportError& failure) {
    const std::string text = failure.what();
    // The source is passed as the place, so a message beginning with "source: " loses that part
    // and does not show it twice.
    diagnostics.error(source,
                      text.rfind(source + ": ", 0) == 0 ? text.substr(source.size() + 2) : text);
  }
  return diagnostics.error_count() == errors_before;
}

}  // namespace ebook
