#include "ebook-build/desktop_libraries.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace ebook {

namespace {

constexpr auto kDesktopLibraries = std::to_array<std::string_view>({
    // The C library, all its parts, and the dynamic loader.
    "ld-linux*.so.*",
    "libanl.so.*",
    "libBrokenLocale.so.*",
    "libc.so.*",
    "libcidn.so.*",
    "libdl.so.*",
    "libm.so.*",
    "libmvec.so.*",
    "libnss_*.so.*",
    "libpthread.so.*",
    "libresolv.so.*",
    "librt.so.*",
    "libthread_db.so.*",
    "libutil.so.*",
    // The compiler's run-time libraries, as new as the desktop's programs need.
    "libgcc_s.so.*",
    "libstdc++.so.*",
    // OpenGL and EGL come with the reader's graphics driver, as do Mesa's own libraries and the
    // kernel's graphics interface.
    "libGL.so.*",
    "libEGL.so.*",
    "libGLX.so.*",
    "libGLdispatch.so.*",
    "libglapi.so.*",
    "libgbm.so.*",
    "libdrm.so.*",
    "libwayland-client.so.*",
    // The X client's core, which the X server and the GL driver's X parts are matched to; the
    // extension and protocol libraries above it travel with the book.
    "libX11.so.*",
    "libX11-xcb.so.*",
    "libxcb.so.*",
    "libxcb-dri2.so.*",
    "libxcb-dri3.so.*",
    // Fonts, with the reader's font configuration.
    "libfontconfig.so.*",
    "libfreetype.so.*",
    "libfribidi.so.*",
    "libexpat.so.*",
    // Sound servers and devices, whose protocol must be the reader's.
    "libasound.so.*",
    "libjack.so.*",
    "libpipewire-0.3.so.*",
    "libusb-1.0.so.*",
    // The base system's.
    "libICE.so.*",
    "libSM.so.*",
    "libuuid.so.*",
    "libgmp.so.*",
    "libz.so.*",
});

}  // namespace

std::span<const std::string_view> DesktopLibraryPatterns() {
  return kDesktopLibraries;
}

bool IsDesktopLibrary(std::string_view soname) {
  const std::string name(soname);
  return std::any_of(kDesktopLibraries.begin(), kDesktopLibraries.end(),
                     [&name](std::string_view pattern) {
                       return ::fnmatch(std::string(pattern).c_str(), name.c_str(), 0) == 0;
                     });
}

std::set<std::string> CarriedLibraries(const std::set<std::string>& needed,
                                       const LibraryNeeds& needs) {
  std::set<std::string> desktop;
  std::vector<std::string> to_follow;
  for (const std::string& soname : needed) {
    if (IsDesktopLibrary(soname)) to_follow.push_back(soname);
  }
  while (!to_follow.empty()) {
    const std::string soname = std::move(to_follow.back());
    to_follow.pop_back();
    if (!desktop.insert(soname).second) continue;
    const auto found = needs.find(soname);
    if (found == needs.end()) continue;
    for (const std::string& dependency : found->second) to_follow.push_back(dependency);
  }
  std::set<std::string> carried;
  std::set_difference(needed.begin(), needed.end(), desktop.begin(), desktop.end(),
                      std::inserter(carried, carried.end()));
  return carried;
}

}  // namespace ebook
