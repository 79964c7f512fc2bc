#pragma once
// The libraries a portable book takes from the reader's desktop (those tied to its display
// server, graphics driver and system configuration) are named in a file of the runtime. Before
// anything is unpacked the launcher looks for each as the loader would, and names what is
// missing in words a reader can act on: the packages to install.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime_pack.h"

namespace ebook {

// The file in the runtime: one soname a line, sorted.
inline constexpr char kHostLibrariesFile[] = "host-libraries.txt";

// What the reader's desktop lacks, said so the reader can install it.
class DesktopLacksError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sonames `pack` names in its kHostLibrariesFile (none when it has no such file). Throws
// DamagedBookError when that file does not unpack to its hash.
std::vector<std::string> HostLibrariesOf(const RuntimePack& pack);

// The text of the small file `name` of `pack`, read before anything is unpacked; nullopt when the
// pack has no such file or it is larger than `max_bytes` (by default, too large for a list).
// Throws DamagedBookError when it does not unpack to its hash.
std::optional<std::string> RuntimeTextFile(const RuntimePack& pack, std::string_view name,
                                           uint64_t max_bytes = uint64_t{64} << 10);

// Where the loader would find `soname` for a program of `machine` (see MissingLibraries), with
// `root` before it; nullopt when nowhere.
std::optional<std::string> FindLibrary(const std::string& soname, const std::string& root,
                                       uint16_t machine);

// Of `sonames`, those the loader would not find for a program of `machine` (an ELF e_machine):
// a library of that machine in neither the loader's usual folders nor the files its cache
// (/etc/ld.so.cache) names. `root` is put before every path ("" on the reader's machine). With
// no cache to read, the folders alone count, as they do for the loader.
std::vector<std::string> MissingLibraries(const std::vector<std::string>& sonames,
                                          const std::string& root, uint16_t machine);

// The ELF machine of a program or library whose first bytes are `header`; 0 when not ELF.
uint16_t ElfMachine(std::string_view header);

// "This book needs the X11 library libX11-xcb, which this system does not have: install the
// package libx11-xcb1 (Debian, Ubuntu) or libX11-xcb (Fedora)."; several in one sentence.
std::string MissingLibrariesText(const std::vector<std::string>& sonames);

// Why no window of the book could show, from the reader's DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM (null when unset): the viewer needs X11 (XWayland on a Wayland desktop) unless
// the offscreen platform is asked for. nullopt when a window can show.
std::optional<std::string> MissingDisplayText(const char* display, const char* wayland_display,
                                              const char* platform);

}  // namespace ebook
