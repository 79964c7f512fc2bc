/*
 * Tells a whole book file from one that was cut short or altered, and words the damage for the
 * reader. ReadBookRuntime looks up the runtime's section and hands its bytes to ReadRuntimePack;
 * without that section, the place where the section header table ends helps tell a truncated file,
 * a changed one and a bare launcher apart. CheckArchiveEnds examines both ends of the archive
 * behind the program. Damage travels as a DamagedBookError, whose two parts DamagedBookText joins
 * into one message.
 */
#include "runtime/damaged_book.h"

#include <algorithm>

#include "runtime/elf_section.h"
#include "runtime/runtime_pack_error.h"
#include "units/archive_format.h"

namespace ebook {

namespace {

// A record's name is a path inside the book folder, far shorter than this.
constexpr size_t kLongestRecordEnd = 8192;

// Kilobytes round up, so a file of 1 byte reads "1 KB" and not "0 KB"; from 1 MB on the size
// rounds down, so one byte less than 3 MB reads "2 MB".
std::string SizeText(uint64_t bytes) {
  if (bytes < (uint64_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
  return std::to_string(bytes >> 20) + " MB";
}

bool IsRecordName(std::string_view name) {
  if (name.empty()) return false;
  // The cast matters where char is signed: without it the bytes of a UTF-8 name from 0x80 up would
  // be negative and count as control characters.
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == kNameTerminator || c == '\\';
  });
}

}  // namespace

DamagedBookError::DamagedBookError(std::string what_and_where, std::string detail)
    : std::runtime_error("the book is damaged or incomplete (" + what_and_where + "): " + detail),
      what_and_where_(std::move(what_and_where)),
      detail_(std::move(detail)) {}

std::string DamagedBookText(std::string_view book_name, const DamagedBookError& damage) {
  std::string text = std::string(book_name) + " is damaged or incomplete (" +
                     damage.what_and_where() + "). Download or copy it again.";
  if (!damage.detail().empty()) {
    text += "\nFor the book's author: " + damage.detail();
    if (text.back() != '.') text += '.';
  }
  return text;
}

void CheckProgramWhole(std::string_view book) {
  // The section header table ends the images the builder makes books from.
  const uint64_t table_end = ElfSectionTableEnd(book);
  // A file that is not ELF64 has a table end of 0 and passes here.
  if (table_end > book.size())
    throw DamagedBookError(
        "it ends after " + SizeText(book.size()) +
            ", inside the viewer it carries, which alone takes " + SizeText(table_end),
        "the file has " + std::to_string(book.size()) +
            " bytes; its ELF section header table ends at byte " + std::to_string(table_end));
}

RuntimePack ReadBookRuntime(std::string_view book) {
  const auto section = FindElfSection(book, kRuntimeSectionName);
  const uint64_t image_end = ElfSectionTableEnd(book);
  if (!section) {
    // Truncation is ruled out first, because a cut file loses its section headers too. After this
    // call image_end is at most book.size(), which substr below needs.
    CheckProgramWhole(book);
    // Records after the program: a book whose runtime's section is gone.
    if (image_end != 0 && book.substr(image_end, kRecordStartMarker.size()) == kRecordStartMarker)
      throw DamagedBookError("the viewer it carries is not found in it",
                             "its ELF sections hold no " + std::string(kRuntimeSectionName));
    throw RuntimePackError(
        "This program carries no runtime: it is the launcher that ebook-build puts in front of "
        "portable books, and runs only as part of one.");
  }
  try {
    return ReadRuntimePack(*section);
  } catch (const RuntimePackError& error) {
    // The section is a view into `book`, so the distance between the two pointers is its byte
    // offset in the file.
    const uint64_t at = static_cast<uint64_t>(section->data() - book.data());
    throw DamagedBookError(
        "the viewer it carries, from byte " + std::to_string(at) + ", does not read", error.what());
  }
}

void CheckArchiveEnds(std::string_view book, uint64_t archive_start) {
  const std::string start = std::to_string(archive_start);
  if (archive_start >= book.size())
    throw DamagedBookError("it ends after " + SizeText(book.size()) + ", before its pages",
                           "nothing follows the program's image, which ends at byte " + start);
  if (book.substr(archive_start, kRecordStartMarker.size()) != kRecordStartMarker)
    throw DamagedBookError("its pages do not begin where its program ends, at byte " + start,
                           "no record begins at byte " + start);
  const std::string_view archive = book.substr(archive_start);
  const std::string_view tail =
      archive.substr(archive.size() - std::min(archive.size(), kLongestRecordEnd));
  // What follows the last marker must be a name right up to the file's end; page data left there
  // by a cut usually holds bytes that no name may have.
  const size_t marker = tail.rfind(kRecordEndMarker);
  if (marker == std::string_view::npos ||
      !IsRecordName(tail.substr(marker + kRecordEndMarker.size())))
    throw DamagedBookError("it ends after " + SizeText(book.size()) + ", inside its pages",
                           "the file's last bytes are not the end of a record (\"" +
                               std::string(kRecordEndMarker) + "\" and its name)");
}

}  // namespace ebook
