// What a portable book takes from the reader's desktop is looked for as the loader would, and
// what is missing is named with the packages to install.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "runtime/damaged_book.h"
#include "runtime/host_libraries.h"
#include "runtime/runtime_pack.h"
#include "runtime_test_pack.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

TEST(HostLibraries, TheTextNamesTheLibrariesAndTheirPackages) {
  // The wording follows the list: one name gives "library" and "package", two are joined by "and",
  // three by a comma and "and". The X11 and OpenGL lists are called that, while the last list,
  // which has neither, says just "libraries". The names shown leave out ".so" and what follows it.
  const struct {
    std::vector<std::string> missing;
    const char* text;
  } cases[] = {
      {{"libXcomposite.so.1"},
       "This book needs the X11 library libXcomposite, which this system does not have: install "
       "the package libxcomposite1 (Debian, Ubuntu) or libXcomposite (Fedora)."},
      {{"libX11.so.6", "libX11-xcb.so.1"},
       "This book needs the X11 libraries libX11 and libX11-xcb, which this system does not "
       "have: install the packages libx11-6 and libx11-xcb1 (Debian, Ubuntu) or libX11 and "
       "libX11-xcb (Fedora)."},
      // xcb's protocol libraries are one package on Fedora.
      {{"libxcb-render.so.0", "libxcb-shape.so.0", "libxcb.so.1"},
       "This book needs the X11 libraries libxcb-render, libxcb-shape and libxcb, which this "
       "system does not have: install the packages libxcb-render0, libxcb-shape0 and libxcb1 "
       "(Debian, Ubuntu) or libxcb (Fedora)."},
      {{"libGLX.so.0", "libEGL.so.1"},
       "This book needs the OpenGL libraries libGLX and libEGL, which this system does not "
       "have: install the packages libglx0 and libegl1 (Debian, Ubuntu) or libglvnd-glx and "
       "libglvnd-egl (Fedora)."},
      {{"libfontconfig.so.1", "libz.so.1", "libstdc++.so.6"},
       "This book needs the libraries libfontconfig, libz and libstdc++, which this system does "
       "not have: install the packages libfontconfig1, zlib1g and libstdc++6 (Debian, Ubuntu) "
       "or fontconfig, zlib and libstdc++ (Fedora)."},
  };
  for (const auto& c : cases) EXPECT_EQ(MissingLibrariesText(c.missing), c.text);
}

TEST(HostLibraries, ALibraryIsFoundWhereTheLoaderLooksAndOnlyForThisMachine) {
  testing_support::ScratchFolder scratch;
  const std::string root = scratch.path();
  std::string program;
  ASSERT_TRUE(ReadWholeFile(EBOOK_LAUNCHER_PATH, program));
  const uint16_t machine = ElfMachine(program);
  // 0 is ELF's value for no machine, and comparing libraries against it would prove nothing.
  ASSERT_NE(machine, 0);
  std::string other_machine = program;
  // Bytes 18 and 19 of an ELF header hold the machine. Flipping one bit there gives a file that is
  // whole in every other way but belongs to another machine.
  other_machine[18] = static_cast<char>(other_machine[18] ^ 0x40);

  // The search takes `root` as a prefix, so the libraries of the desktop that runs the test do not
  // count.
  const std::string folder = root + "/usr/lib/x86_64-linux-gnu";
  fs::create_directories(folder);
  fs::create_directories(root + "/lib64");
  fs::create_directories(root + "/opt/vendor");
  fs::create_directories(root + "/etc");
  WriteWholeFile(folder + "/libfound.so.1", program);
  WriteWholeFile(root + "/lib64/libfedora.so.2", program);
  // The right name is not enough: an empty file has no ELF header and counts as missing.
  WriteWholeFile(folder + "/libempty.so.1", "");
  WriteWholeFile(folder + "/libother.so.1", other_machine);
  WriteWholeFile(root + "/opt/vendor/libcached.so.4", program);
  WriteWholeFile(root + "/opt/vendor/libstale.so.5", "");
  // The target is relative, so the link stays within the scratch folder.
  fs::create_symlink("libfound.so.1", folder + "/liblinked.so.1");
  // The loader's cache, in its form: a header, entries and NUL-terminated names and paths.
  const std::string cache = std::string("glibc-ld.so.cache1.1") + std::string(28, '\x01') +
                            "libcached.so.4" + '\0' + "/opt/vendor/libcached.so.4" + '\0' +
                            "libstale.so.5" + '\0' + "/opt/vendor/libstale.so.5" + '\0';
  // The paths in the cache are absolute and are looked up below `root`. /opt/vendor is not among
  // the folders searched, so libcached.so.4 can be found through this file alone.
  WriteWholeFile(root + "/etc/ld.so.cache", cache);

  // The missing names come back in the order asked. A cache entry does not make a library present:
  // the file behind libstale.so.5 is empty, so it is still named.
  EXPECT_EQ(MissingLibraries({"libfound.so.1", "libfedora.so.2", "liblinked.so.1", "libcached.so.4",
                              "libempty.so.1", "libother.so.1", "libstale.so.5", "libnowhere.so.3"},
                             root, machine),
            (std::vector<std::string>{"libempty.so.1", "libother.so.1", "libstale.so.5",
                                      "libnowhere.so.3"}));
  // Without a cache the folders alone count, as they do for the loader.
  fs::remove(root + "/etc/ld.so.cache");
  EXPECT_EQ(MissingLibraries({"libfound.so.1", "libcached.so.4"}, root, machine),
            (std::vector<std::string>{"libcached.so.4"}));
  // This machine's own loader finds its C library.
  EXPECT_TRUE(MissingLibraries({"libc.so.6"}, "", machine).empty());
}

TEST(HostLibraries, TheRuntimeNamesThemInAFileOfItsOwn) {
  const std::string section = testing_support::MakePackSection(
      {{"ebook", "viewer", true},
       {kHostLibrariesFile, "libX11.so.6\nlibxcb.so.1\nnot a soname\n../libevil.so\n", false}});
  // A line that is not a plain library file name is dropped without an error: here one with blanks
  // and one with a path leading out of the folder.
  EXPECT_EQ(HostLibrariesOf(ReadRuntimePack(section)),
            (std::vector<std::string>{"libX11.so.6", "libxcb.so.1"}));
  const std::string without = testing_support::MakePackSection({{"ebook", "viewer", true}});
  // A pack without the list is valid and simply asks for nothing.
  EXPECT_TRUE(HostLibrariesOf(ReadRuntimePack(without)).empty());

  std::string damaged = section;
  const RuntimePack pack = ReadRuntimePack(section);
  const std::string_view piece = pack.pieces[1][0];
  // pieces[1] belongs to the list, the second file of the pack. The offset is worked out in
  // `section` but holds for `damaged`, an exact copy of the same length.
  damaged[static_cast<size_t>(piece.data() - section.data()) + piece.size() / 2] ^= 0x21;
  // The list has to be unpacked to be read, so a changed piece is reported as damage to the book
  // and not taken for an empty list.
  EXPECT_THROW(HostLibrariesOf(ReadRuntimePack(damaged)), DamagedBookError);
}

TEST(HostLibraries, AWindowNeedsX11UnlessOffscreen) {
  // An empty DISPLAY counts like an unset one. A Wayland session alone is not enough, even when
  // the platform is "xcb", and the advice is then XWayland instead of a graphical session.
  // "offscreen" lifts the need for a display, also as one entry of a list separated by semicolons.
  const struct {
    const char* what;
    const char* display;
    const char* wayland;
    const char* platform;
    const char* said;  // nullptr: a window can show
  } cases[] = {
      {"X11", ":0", nullptr, nullptr, nullptr},
      {"Wayland with XWayland", ":0", "wayland-0", "wayland", nullptr},
      {"offscreen, no display", nullptr, nullptr, "offscreen", nullptr},
      {"offscreen among others", "", nullptr, "wayland;offscreen", nullptr},
      {"Wayland alone", nullptr, "wayland-0", nullptr, "install XWayland"},
      {"Wayland, DISPLAY empty", "", "wayland-0", "xcb", "install XWayland"},
      {"no desktop", nullptr, nullptr, nullptr, "start it from a graphical session"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto text = MissingDisplayText(c.display, c.wayland, c.platform);
    if (c.said == nullptr) {
      EXPECT_FALSE(text) << *text;
    } else {
      // ASSERT ends the test here when there is no text, because the next line dereferences it.
      ASSERT_TRUE(text);
      EXPECT_NE(text->find(c.said), std::string::npos) << *text;
    }
  }
}

}  // namespace
}  // namespace ebook
