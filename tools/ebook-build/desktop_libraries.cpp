#include "ebook-build/desktop_libraries.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace ebook {

namespace {

constexpr auto kDesktopLibraries = std::to_array<std::string_view>({
    // The C library and the dynamic loader.
    "libc.so.*",
    "libm.so.*",
    "libdl.so.*",
    "librt.so.*",
    "libpthread.so.*",
    "libresolv.so.*",
    "libutil.so.*",
    "ld-linux*.so.*",
    // The compiler's run-time libraries.
    "libgcc_s.so.*",
    "libstdc++.so.*",
    // OpenGL and EGL, which come with the reader's graphics driver, and the kernel's graphics.
    "libGL.so.*",
    "libEGL.so.*",
    "libGLX.so.*",
    "libGLdispatch.so.*",
    "libGLES*.so.*",
    "libdrm.so.*",
    "libgbm.so.*",
    // The X11 client libraries, which the reader's X server and GL driver come with.
    "libX11.so.*",
    "libX11-xcb.so.*",
    "libXau.so.*",
    "libXdmcp.so.*",
    "libXext.so.*",
    "libXfixes.so.*",
    "libXrender.so.*",
    "libXrandr.so.*",
    "libXcomposite.so.*",
    "libXdamage.so.*",
    "libXtst.so.*",
    "libXi.so.*",
    "libXcursor.so.*",
    "libXinerama.so.*",
    // libxcb and its protocol extensions (not the xcb-util helpers: icccm, image, keysyms,
    // render-util, util, cursor, which only Qt and a few window managers install, are carried).
    "libxcb.so.*",
    "libxcb-composite.so.*",
    "libxcb-damage.so.*",
    "libxcb-dbe.so.*",
    "libxcb-dpms.so.*",
    "libxcb-dri2.so.*",
    "libxcb-dri3.so.*",
    "libxcb-glx.so.*",
    "libxcb-present.so.*",
    "libxcb-randr.so.*",
    "libxcb-record.so.*",
    "libxcb-render.so.*",
    "libxcb-res.so.*",
    "libxcb-screensaver.so.*",
    "libxcb-shape.so.*",
    "libxcb-shm.so.*",
    "libxcb-sync.so.*",
    "libxcb-xf86dri.so.*",
    "libxcb-xfixes.so.*",
    "libxcb-xinerama.so.*",
    "libxcb-xinput.so.*",
    "libxcb-xkb.so.*",
    "libxcb-xtest.so.*",
    "libxcb-xv.so.*",
    "libxcb-xvmc.so.*",
    // Fonts, with the reader's font configuration, and zlib.
    "libfontconfig.so.*",
    "libfreetype.so.*",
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
