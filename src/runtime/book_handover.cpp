#include "runtime/book_handover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

#include "os/file_mapping.h"
#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime/sha256.h"

namespace ebook {

namespace {

constexpr char kBookVariable[] = "EBOOK_BOOK_FD";

}  // namespace

void HandBookToViewer(int fd) {
  ::setenv(kBookVariable, std::to_string(fd).c_str(), 1);
}

std::optional<int> TakeBookFromLauncher(const std::string& own_folder) {
  const char* value = std::getenv(kBookVariable);
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  ::unsetenv(kBookVariable);

  std::string manifest;
  const size_t slash = own_folder.rfind('/');
  const std::string folder_name =
      slash == std::string::npos ? own_folder : own_folder.substr(slash + 1);
  if (!ReadWholeFile(own_folder + "/" + kRuntimeManifestFile, manifest) ||
      folder_name != "runtime-" + Sha256Hex(manifest))
    return std::nullopt;

  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  struct stat info {};
  if (error != std::errc() || end != text.data() + text.size() || fd < 0 ||
      ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw RuntimePackError("the viewer of a portable book was started without its book");
  const auto book = FileMapping::Map("/proc/self/fd/" + std::to_string(fd));
  const auto section = book ? FindElfSection(book->bytes(), kRuntimeSectionName) : std::nullopt;
  if (!section || ReadRuntimePack(*section).manifest_text != manifest)
    throw RuntimePackError("the file handed to this viewer is not a book of its runtime");
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace ebook
