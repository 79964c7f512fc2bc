#include "viewer/rules/given_book.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "os/file_descriptor.h"
#include "os/file_mapping.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "units/archive_format.h"
#include "units/elf_extent.h"

namespace ebook {

namespace {

bool IsElf(std::string_view file) {
  return file.substr(0, 4) == std::string_view(
                                  "\x7f"
                                  "ELF",
                                  4);
}

NotABookError NoBookIn(const std::string& shown_name, const std::string& why) {
  return NotABookError(shown_name + " is not a book: " + why +
                       ". Open a book file, one made by ebook-build.");
}

}  // namespace

bool CarriesBook(std::string_view program) {
  return ElfImageEnd(program) < program.size();
}

void CheckBookFile(std::string_view file, const std::string& shown_name) {
  if (file.empty()) throw NoBookIn(shown_name, "the file is empty");
  if (!IsElf(file)) {
    // A bare archive reads from its first byte, as every reader of the format takes it.
    if (file.substr(0, kRecordStartMarker.size()) != kRecordStartMarker)
      throw NoBookIn(shown_name, "it holds no pages of a book");
    CheckArchiveEnds(file, 0);
    return;
  }
  CheckProgramWhole(file);
  const size_t archive_start = ElfImageEnd(file);
  const bool portable = FindElfSection(file, kRuntimeSectionName).has_value();
  // A program with nothing, or something else than records, after its image is no book. A
  // portable book's launcher never runs without one, so there whatever follows is a damaged book.
  if (!portable && file.substr(archive_start, kRecordStartMarker.size()) != kRecordStartMarker)
    throw NoBookIn(shown_name, "it is a program that carries no book");
  CheckArchiveEnds(file, archive_start);
}

int OpenGivenBook(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) throw NotABookError(path + " does not exist.");
    throw NotABookError("Cannot open " + path + ": " + std::strerror(error) + ".");
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    throw NotABookError("Cannot read " + path + ": " + std::strerror(errno) + ".");
  if (S_ISDIR(info.st_mode))
    throw NotABookError(path + " is a folder, not a book. Open the book file itself.");
  if (!S_ISREG(info.st_mode)) throw NoBookIn(path, "it is not a regular file");

  const std::string shown_name = std::filesystem::path(path).filename().string();
  if (info.st_size == 0) throw NoBookIn(shown_name, "the file is empty");
  const auto mapping = FileMapping::Map("/proc/self/fd/" + std::to_string(fd.get()));
  if (!mapping) throw NotABookError("Cannot read " + path + ": " + std::strerror(errno) + ".");
  CheckBookFile(mapping->bytes(), shown_name);
  return fd.release();
}

NotABookError NoBookGivenError() {
  return NotABookError(
      "This viewer carries no book of its own. Open a book file with it: ebook <book>.");
}

}  // namespace ebook
