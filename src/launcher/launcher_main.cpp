// A portable book's first program: it makes sure the book's runtime is unpacked in the reader's
// cache, then runs the viewer from there with the book file handed over. The same file, carried
// in the runtime as the web engine's helper, starts the engine's real helper with the runtime's
// libraries. Needs nothing but the C library.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "launcher/desktop_message.h"
#include "launcher/dialog_environment.h"
#include "launcher/first_start_progress.h"
#include "os/file_mapping.h"
#include "os/os_files.h"
#include "runtime/book_handover.h"
#include "runtime/damaged_book.h"
#include "runtime/elf_section.h"
#include "runtime/host_libraries.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime/own_c_library.h"
#include "runtime/reader_environment.h"
#include "runtime/runtime_cache.h"
#include "runtime/runtime_pack.h"

namespace {

constexpr char kEngineHelperName[] = "QtWebEngineProcess";
constexpr char kEngineHelperProgram[] = "libexec/QtWebEngineProcess.bin";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The runtime's own C library comes first where its programs run on its loader: libraries that
// the desktop's GL loader opens by name are looked for there, not through the programs' own
// paths, and must not take the desktop's older parts of the C library.
std::string RuntimeLibraryPath(const std::string& runtime) {
  std::string path = runtime + "/lib";
  if (ebook::RunsOnOwnLoader(runtime))
    path = runtime + "/" + ebook::kOwnCLibraryFolder + ":" + path;
  return path;
}

// On a desktop whose C library lacks a version the runtime needs, the viewer and the helper run
// on the runtime's own loader and C library; elsewhere on the desktop's, as built.
ebook::ProgramLoader ChooseLoader(const ebook::RuntimePack& pack, uint16_t machine) {
  const std::optional<std::string> own = ebook::OwnLoaderOf(pack);
  if (!own || ebook::HostLibrariesHave(ebook::CLibraryNeedsOf(pack), "", machine)) return {};
  return {*own, {ebook::kRuntimeViewerName, kEngineHelperProgram}};
}

// The desktop's newer copies of the libraries its drivers share with the runtime, loaded first;
// the reader's own preloads stay in front of them.
std::string PreloadedLibraries(const std::string& runtime, uint16_t machine, const char* reader) {
  std::string text;
  std::string preload = reader != nullptr ? reader : "";
  if (!ebook::ReadWholeFile(runtime + "/" + ebook::kDriverLibrariesFile, text)) return preload;
  for (const std::string& file : ebook::NewerDesktopLibraries(ebook::ParseLibraryVersions(text),
                                                              runtime + "/lib", "", machine))
    preload += (preload.empty() ? "" : ":") + file;
  return preload;
}

uint16_t OwnMachine() {
  char header[20] = {};
  const int file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const bool read = file >= 0 && ::read(file, header, sizeof header) == sizeof header;
  if (file >= 0) ::close(file);
  return read ? ebook::ElfMachine(std::string_view(header, sizeof header)) : 0;
}

// In the runtime's libexec/: the engine starts this for each of its processes.
int RunEngineHelper(const std::string& own_path, char** argv) {
  const std::string libexec = FolderOf(own_path);
  const std::string runtime = FolderOf(libexec);
  ::setenv("LD_LIBRARY_PATH", RuntimeLibraryPath(runtime).c_str(), 1);
  const std::string preload = PreloadedLibraries(runtime, OwnMachine(), std::getenv("LD_PRELOAD"));
  if (!preload.empty()) ::setenv("LD_PRELOAD", preload.c_str(), 1);
  ::setenv("QT_PLUGIN_PATH", (runtime + "/plugins").c_str(), 1);
  const std::string helper = libexec + "/" + kEngineHelperName + ".bin";
  ::execv(helper.c_str(), argv);
  ebook::ShowLauncherError("The web engine's helper " + helper + " cannot be started (" +
                           std::strerror(errno) + ").");
  return 127;
}

// The reader's QT_QPA_PLATFORM, when it names only platforms the runtime does not carry (say
// wayland), would stop the viewer; the runtime's own X platform is taken instead.
void ChoosePlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen == nullptr || *chosen == '\0') return;
  std::string names = chosen;
  for (size_t start = 0; start <= names.size();) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    const std::string key = name.substr(0, name.find(':'));
    if (key == "xcb" || key == "offscreen") return;
    start = end + 1;
  }
  ebook::ReplaceForViewer("QT_QPA_PLATFORM", "xcb");
}

// The runtime's MIME database comes after the reader's data folders (the XDG default when none
// are set): pages get their types on a desktop without shared-mime-info too, and the reader's
// own database wins where there is one. Qt reads the folders again while the viewer runs, so
// this one change stays for the viewer's programs too; it only adds a folder at the end.
void AddRuntimeData(const std::string& runtime) {
  const char* reader = std::getenv("XDG_DATA_DIRS");
  const std::string folders =
      (reader != nullptr && *reader != '\0') ? reader : "/usr/local/share:/usr/share";
  ::setenv("XDG_DATA_DIRS", (folders + ":" + runtime + "/share").c_str(), 1);
}

std::string FileName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

int RunBook(const std::string& own_path, char** argv) {
  const std::string book_name = FileName(own_path);
  const auto own = ebook::FileMapping::Map("/proc/self/exe");
  if (!own)
    throw ebook::RuntimeCacheError(std::string("The book cannot read its own file (") +
                                   std::strerror(errno) + ").");
  // A book cut short or changed on the way says so before anything is unpacked.
  const ebook::RuntimePack pack = ebook::ReadBookRuntime(own->bytes());
  ebook::CheckArchiveEnds(own->bytes(), ebook::ElfSectionTableEnd(own->bytes()));
  // What the book takes from the desktop is there, before disk space is spent on it.
  if (const auto missing = ebook::MissingDisplayText(
          std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM")))
    throw ebook::DesktopLacksError(*missing);
  const uint16_t machine = ebook::ElfMachine(own->bytes());
  const std::vector<std::string> missing =
      ebook::MissingLibraries(ebook::HostLibrariesOf(pack), "", machine);
  if (!missing.empty()) throw ebook::DesktopLacksError(ebook::MissingLibrariesText(missing));
  const ebook::ProgramLoader loader = ChooseLoader(pack, machine);
  const std::string cache = ebook::RuntimeCacheFolder();
  ebook::FirstStartProgress progress;
  const ebook::RuntimeReady runtime = ebook::EnsureRuntime(
      pack, cache,
      [&] {
        progress.Show(book_name, "Preparing " + book_name +
                                     " for its first start: unpacking its viewer (" +
                                     std::to_string(ebook::RuntimeBytes(pack.manifest) >> 20) +
                                     " MB) into " + cache + ". Later starts take a moment only.");
      },
      loader);
  progress.Close();

  // The book itself, not its name: the viewer reads the file this process runs even when it has
  // been renamed since, as it reads its own file when it is the book.
  const int book = ::open("/proc/self/exe", O_RDONLY);
  if (book < 0)
    throw ebook::RuntimeCacheError(std::string("The book cannot read its own file (") +
                                   std::strerror(errno) + ").");
  ebook::HandBookToViewer(book);
  ebook::ReplaceForViewer("LD_LIBRARY_PATH", RuntimeLibraryPath(runtime.folder).c_str());
  const std::string preload =
      PreloadedLibraries(runtime.folder, machine, std::getenv("LD_PRELOAD"));
  ebook::ReplaceForViewer("LD_PRELOAD", preload.empty() ? nullptr : preload.c_str());
  ebook::ReplaceForViewer("QT_PLUGIN_PATH", nullptr);
  ebook::ReplaceForViewer("QT_QPA_PLATFORM_PLUGIN_PATH", nullptr);
  ChoosePlatform();
  AddRuntimeData(runtime.folder);
  const std::string viewer = runtime.folder + "/" + ebook::kRuntimeViewerName;
  ::execv(viewer.c_str(), argv);
  const int error = errno;
  std::string text =
      "The book's viewer " + viewer + " cannot be started (" + std::strerror(error) + ").";
  if (error == EACCES || error == EPERM)
    text +=
        " Programs cannot run from that folder (a file system mounted noexec?): start the "
        "book with XDG_CACHE_HOME set to a folder on another file system.";
  throw ebook::RuntimeCacheError(text);
}

// Whether this file is the helper entry of an unpacked runtime (a book renamed like the helper
// is still a book).
bool IsEngineHelper(const std::string& own_path) {
  const size_t slash = own_path.rfind('/');
  if (slash == std::string::npos || own_path.substr(slash + 1) != kEngineHelperName) return false;
  const std::string runtime = FolderOf(FolderOf(own_path));
  return ::access((runtime + "/" + ebook::kRuntimeManifestFile).c_str(), F_OK) == 0;
}

}  // namespace

int main(int, char** argv) {
  ebook::KeepReaderEnvironmentForDialogs();
  const std::string own_path = ebook::ProgramPath();
  if (IsEngineHelper(own_path)) return RunEngineHelper(own_path, argv);
  try {
    return RunBook(own_path, argv);
  } catch (const ebook::DamagedBookError& damage) {
    ebook::ShowLauncherError(ebook::DamagedBookText(FileName(own_path), damage));
    return 1;
  } catch (const std::exception& error) {
    ebook::ShowLauncherError(error.what());
    return 1;
  }
}
