/*
 * Works out which shared libraries a book expects from the system, which of them are absent, and
 * what to tell the reader. HostLibrariesOf takes the list of sonames out of the runtime pack,
 * MissingLibraries looks for each in the usual folders and then among the loader cache's paths,
 * and MissingLibrariesText turns the remainder into a sentence with package names. A file counts
 * as found only if its ELF header names the wanted machine. MissingDisplayText is separate and
 * judges by the three strings it is given.
 */
#include "runtime/host_libraries.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include "os/file_descriptor.h"
#include "os/os_files.h"
#include "runtime/damaged_book.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"

namespace ebook {

namespace {

// The loader's cache is a few hundred kilobytes on the largest desktops.
constexpr uint64_t kMaxLoaderCacheBytes = 16 << 20;

// Where loaders look without being told, on Debian's and Ubuntu's multiarch layout, Fedora's
// lib64 and Arch's lib.
constexpr const char* kLibraryFolders[] = {"/lib/x86_64-linux-gnu",
                                           "/usr/lib/x86_64-linux-gnu",
                                           "/lib/aarch64-linux-gnu",
                                           "/usr/lib/aarch64-linux-gnu",
                                           "/lib64",
                                           "/usr/lib64",
                                           "/lib",
                                           "/usr/lib"};
constexpr char kLoaderCache[] = "/etc/ld.so.cache";

// Filters the lines of the list. A slash is not accepted, so a name joined to a folder stays an
// entry of that folder; blank lines and lines with spaces or a carriage return fail as well.
bool IsSoname(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name.find(".so") != std::string_view::npos &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
                  c == '+';
         });
}

// Whether `path` is a library of `machine` (its ELF header says so).
bool IsLibraryOf(const std::string& path, uint16_t machine) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Twenty bytes reach just past the machine field, which takes up bytes 18 and 19.
  char header[20];
  return file.get() >= 0 && ReadAt(file.get(), header, sizeof header, 0) &&
         ElfMachine(std::string_view(header, sizeof header)) == machine;
}

// The absolute paths the loader's cache names, by file name: its strings are NUL-terminated
// and the paths among them begin with "/". The format's other fields are not needed.
std::multimap<std::string, std::string> LoaderCachePaths(const std::string& root) {
  // A multimap, because the cache can name one file several times, for instance in the folders of
  // two architectures.
  std::multimap<std::string, std::string> paths;
  const FileDescriptor file(::open((root + kLoaderCache).c_str(), O_RDONLY | O_CLOEXEC));
  const off_t size = file.get() >= 0 ? ::lseek(file.get(), 0, SEEK_END) : -1;
  // A cache that is absent, empty or too large gives an empty map, so the search then rests on the
  // fixed folders alone.
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxLoaderCacheBytes) return paths;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!ReadAt(file.get(), bytes.data(), bytes.size(), 0)) return paths;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    if (bytes[at] == '/') {
      const std::string path = bytes.substr(at, end - at);
      // The key is what follows the last slash: "/usr/lib/libz.so.1" is stored under "libz.so.1".
      // The path is kept without `root`, which the callers put in front.
      paths.emplace(path.substr(path.rfind('/') + 1), path);
    }
    at = end + 1;
  }
  return paths;
}

// "libz.so.1" gives "libz"; a name without ".so" comes back whole.
std::string Stem(const std::string& soname) {
  return soname.substr(0, soname.find(".so"));
}

// "libstdc++.so.6.0.30" gives "6", and "libfoo.so", which has no version, gives an empty string.
std::string Major(const std::string& soname) {
  const size_t so = soname.find(".so.");
  if (so == std::string::npos) return "";
  const std::string version = soname.substr(so + 4);
  return version.substr(0, version.find('.'));
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Packages {
  std::string debian;
  std::string fedora;
};

// Debian names a library's package after its name and major version (a "-" between two
// digits); Fedora after the project. The exceptions of the libraries books take from desktops.
Packages PackagesOf(const std::string& soname) {
  // The keys are stems, so an entry applies whatever major version the soname carries.
  static const std::map<std::string, Packages> kKnown = {
      {"libGL", {"libgl1", "libglvnd-glx"}},
      {"libGLX", {"libglx0", "libglvnd-glx"}},
      {"libEGL", {"libegl1", "libglvnd-egl"}},
      {"libOpenGL", {"libopengl0", "libglvnd-opengl"}},
      {"libGLESv2", {"libgles2", "libglvnd-gles"}},
      {"libGLdispatch", {"libglvnd0", "libglvnd"}},
      {"libgbm", {"libgbm1", "mesa-libgbm"}},
      {"libfontconfig", {"libfontconfig1", "fontconfig"}},
      {"libfreetype", {"libfreetype6", "freetype"}},
      {"libharfbuzz", {"libharfbuzz0b", "harfbuzz"}},
      {"libexpat", {"libexpat1", "expat"}},
      {"libz", {"zlib1g", "zlib"}},
      {"libasound", {"libasound2", "alsa-lib"}},
      {"libgcc_s", {"libgcc-s1", "libgcc"}},
  };
  const std::string stem = Stem(soname);
  if (const auto known = kKnown.find(stem); known != kKnown.end()) return known->second;
  const std::string major = Major(soname);
  std::string debian = Lower(stem);
  // "libX11.so.6" becomes "libx11-6", because the name already ends in a digit, while
  // "libdrm.so.2" becomes "libdrm2".
  if (!major.empty() && std::isdigit(static_cast<unsigned char>(debian.back()))) debian += '-';
  debian += major;
  // The libraries of the xcb family share one Fedora package: "libxcb-shm.so.0" gives
  // "libxcb-shm0" for Debian and "libxcb" for Fedora.
  const bool xcb = stem.rfind("libxcb", 0) == 0;
  return {debian, xcb ? "libxcb" : stem};
}

// The word carries its own trailing space, so MissingLibrariesText can insert it, or the empty
// string, without caring about spacing.
std::string KindOf(const std::string& stem) {
  if (stem.rfind("libX", 0) == 0 || stem.rfind("libxcb", 0) == 0) return "X11 ";
  if (stem.rfind("libGL", 0) == 0 || stem == "libEGL" || stem == "libOpenGL") return "OpenGL ";
  if (stem == "libdrm" || stem == "libgbm") return "graphics ";
  if (stem == "libfontconfig" || stem == "libfreetype" || stem == "libharfbuzz") return "font ";
  return "";
}

// "a", "a and b", "a, b and c"
std::string Listed(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// Keeps the first of equal words and the order of the rest, which sorting would lose.
std::vector<std::string> Unique(std::vector<std::string> words) {
  std::vector<std::string> kept;
  for (std::string& word : words)
    if (std::find(kept.begin(), kept.end(), word) == kept.end()) kept.push_back(std::move(word));
  return kept;
}

// Looks for `wanted` in a list separated by ";", where a name may have options after ":". In
// "xcb;offscreen:a=1" the second piece is cut to "offscreen" and matches. `platforms` must not be
// null; the caller tests that with IsSet.
bool NamesPlatform(const char* platforms, std::string_view wanted) {
  const std::string_view names = platforms;
  for (size_t start = 0; start <= names.size();) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    const std::string_view name = names.substr(start, end - start);
    if (name.substr(0, name.find(':')) == wanted) return true;
    start = end + 1;
  }
  return false;
}

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> RuntimeTextFile(const RuntimePack& pack, std::string_view name,
                                           uint64_t max_bytes) {
  for (size_t i = 0; i < pack.manifest.files.size(); ++i) {
    const RuntimeEntry& file = pack.manifest.files[i];
    if (file.name != name) continue;
    // A file over the limit looks to the caller like one that is absent. The test comes before any
    // unpacking, so no work is spent on it.
    if (file.size > max_bytes) return std::nullopt;
    std::string text;
    for (size_t c = 0; c < file.chunks.size(); ++c) {
      const RuntimeChunk& chunk = file.chunks[c];
      std::unique_ptr<char[]> raw(new char[chunk.raw_size]);
      // pack.pieces runs parallel to the manifest, with the same file index and chunk index in
      // both. Each chunk is checked against its own hash before its bytes are added, so the text
      // returned holds verified chunks only.
      if (!UnpackChunk(pack.pieces[i][c], raw.get(), chunk.raw_size) ||
          Sha256Hex(std::string_view(raw.get(), chunk.raw_size)) != chunk.sha256)
        throw DamagedBookError("part of the viewer it carries: " + file.name,
                               "that file does not unpack to the bytes its SHA-256 names");
      text.append(raw.get(), chunk.raw_size);
    }
    return text;
  }
  return std::nullopt;
}

std::vector<std::string> HostLibrariesOf(const RuntimePack& pack) {
  const std::optional<std::string> text = RuntimeTextFile(pack, kHostLibrariesFile);
  // A pack without the list is no error: the book then asks nothing of the system.
  if (!text) return {};
  std::vector<std::string> sonames;
  for (size_t start = 0; start < text->size();) {
    size_t end = text->find('\n', start);
    // The last line counts even without a newline at its end.
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    if (IsSoname(line)) sonames.push_back(line);
    start = end + 1;
  }
  return sonames;
}

// Returns 0 for bytes that are too short or not ELF. IsLibraryOf relies on this to turn such files
// down, so the machine it is given should not be 0.
uint16_t ElfMachine(std::string_view header) {
  if (header.size() < 20 || header.substr(0, 4) !=
                                "\x7f"
                                "ELF")
    return 0;
  // Byte 5 of the header gives the byte order, and 1 is little-endian. The bytes 3e 00 then read
  // as 0x3e, which is x86-64; a big-endian file stores the same number as 00 3e.
  const bool little = header[5] == 1;
  const auto byte = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(header[at]));
  };
  return little ? static_cast<uint16_t>(byte(18) | (byte(19) << 8))
                : static_cast<uint16_t>((byte(18) << 8) | byte(19));
}

std::optional<std::string> FindLibrary(const std::string& soname, const std::string& root,
                                       uint16_t machine) {
  // The folders are tried before the cache, so the cache is read and parsed only when they fail.
  for (const char* folder : kLibraryFolders) {
    const std::string path = root + folder + "/" + soname;
    if (IsLibraryOf(path, machine)) return path;
  }
  const std::multimap<std::string, std::string> cached = LoaderCachePaths(root);
  const auto [first, last] = cached.equal_range(soname);
  // A path of the right name but for another machine is passed over, and the next one with that
  // name is tried.
  for (auto it = first; it != last; ++it)
    if (IsLibraryOf(root + it->second, machine)) return root + it->second;
  return std::nullopt;
}

std::vector<std::string> MissingLibraries(const std::vector<std::string>& sonames,
                                          const std::string& root, uint16_t machine) {
  std::vector<std::string> missing;
  // Filled on the first soname the folders lack and then reused, so one call parses the cache at
  // most once however many libraries are missing.
  std::optional<std::multimap<std::string, std::string>> cached;
  for (const std::string& soname : sonames) {
    bool found = false;
    for (const char* folder : kLibraryFolders) {
      if (IsLibraryOf(root + folder + "/" + soname, machine)) {
        found = true;
        break;
      }
    }
    if (!found) {
      if (!cached) cached = LoaderCachePaths(root);
      const auto [first, last] = cached->equal_range(soname);
      for (auto it = first; it != last && !found; ++it)
        found = IsLibraryOf(root + it->second, machine);
    }
    // The result keeps the order of `sonames`, and with it the order in which the message lists
    // them.
    if (!found) missing.push_back(soname);
  }
  return missing;
}

// Expects at least one soname, as the sentence is built around the names.
std::string MissingLibrariesText(const std::vector<std::string>& sonames) {
  std::vector<std::string> names, debian, fedora;
  std::set<std::string> kinds;
  for (const std::string& soname : sonames) {
    const std::string stem = Stem(soname);
    names.push_back(stem);
    kinds.insert(KindOf(stem));
    const Packages packages = PackagesOf(soname);
    debian.push_back(packages.debian);
    fedora.push_back(packages.fedora);
  }
  // Several libraries can come from one package: libGL and libGLX need two packages on Debian but
  // only libglvnd-glx on Fedora.
  debian = Unique(debian);
  fedora = Unique(fedora);
  // The kind is named only when all the libraries share it. An empty kind counts too: libX11
  // together with libz makes two kinds, and the text says just "libraries".
  const std::string kind = kinds.size() == 1 ? *kinds.begin() : "";
  const bool one = names.size() == 1;
  return "This book needs the " + kind + (one ? "library " : "libraries ") + Listed(names) +
         ", which this system does not have: install the " +
         (debian.size() == 1 ? "package " : "packages ") + Listed(debian) +
         " (Debian, Ubuntu) or " + Listed(fedora) + " (Fedora).";
}

std::optional<std::string> MissingDisplayText(const char* display, const char* wayland_display,
                                              const char* platform) {
  // Offscreen drawing needs no desktop, so it is settled before the display variables are looked
  // at.
  if (IsSet(platform) && NamesPlatform(platform, "offscreen")) return std::nullopt;
  if (IsSet(display)) return std::nullopt;
  // Reached only without an X11 display, so a Wayland session that also sets DISPLAY gets no
  // message.
  if (IsSet(wayland_display))
    return std::string(
        "This book shows its pages in an X11 window, and this Wayland desktop offers no X11 "
        "(DISPLAY is not set): install XWayland (the package xwayland on Debian and Ubuntu, "
        "xorg-x11-server-Xwayland on Fedora), then log in again.");
  return std::string(
      "This book shows its pages in a window, and there is no desktop here to show it in "
      "(neither DISPLAY nor WAYLAND_DISPLAY is set): start it from a graphical session.");
}

}  // namespace ebook
