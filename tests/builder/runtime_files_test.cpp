// What a portable book's runtime holds: ldd's lines, what the desktop keeps, and the list
// gathered from the real viewer and its Qt.
#include "ebook-build/runtime_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ebook-build/desktop_libraries.h"
#include "ebook-build/ldd_lines.h"
#include "os/os_files.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime/program_interpreter.h"

namespace ebook {
namespace {

using Kind = NeededLibrary::Kind;

struct LddCase {
  const char* what;
  std::string output;
  std::vector<NeededLibrary> expected;
  std::string error;  // a part of the error's text; empty when none is expected
};

void PrintTo(const LddCase& c, std::ostream* os) {
  *os << c.what;
}

class LddLines : public testing::TestWithParam<LddCase> {};

TEST_P(LddLines, GiveEachObjectTheLoaderMaps) {
  const LddCase& c = GetParam();
  if (!c.error.empty()) {
    try {
      ParseLddOutput(c.output, "/opt/viewer/ebook");
      FAIL() << "no error";
    } catch (const RuntimeGatherError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
    return;
  }
  const std::vector<NeededLibrary> got = ParseLddOutput(c.output, "/opt/viewer/ebook");
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t at = 0; at < got.size(); ++at) {
    EXPECT_EQ(got[at].kind, c.expected[at].kind) << at;
    EXPECT_EQ(got[at].name, c.expected[at].name) << at;
    EXPECT_EQ(got[at].path, c.expected[at].path) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LddLines,
    testing::Values(
        LddCase{
            "the four forms",
            "\tlinux-vdso.so.1 (0x00007ffd3a5e6000)\n"
            "\tlibQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x00007f0539e00000)\n"
            "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x00007f0539c1e000)\n"
            "\t/lib64/ld-linux-x86-64.so.2 (0x00007f0543aaf000)\n",
            {{Kind::kVirtual, "linux-vdso.so.1", ""},
             {Kind::kLibrary, "libQt6Core.so.6", "/lib/x86_64-linux-gnu/libQt6Core.so.6"},
             {Kind::kLibrary, "libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6"},
             {Kind::kInterpreter, "/lib64/ld-linux-x86-64.so.2", "/lib64/ld-linux-x86-64.so.2"}},
            ""},
        LddCase{"odd spacing, CR LF, no address, a blank line",
                "  libz.so.1   =>   /usr/lib/libz.so.1    (0x1)  \r\n\n"
                "libpng16.so.16=>/usr/lib/libpng16.so.16\n",
                {{Kind::kLibrary, "libz.so.1", "/usr/lib/libz.so.1"},
                 {Kind::kLibrary, "libpng16.so.16", "/usr/lib/libpng16.so.16"}},
                ""},
        LddCase{"a folder with blanks and brackets",
                "\tlibQt6Gui.so.6 => /opt/my qt (6.4)/lib/libQt6Gui.so.6 (0x00007f0537800000)\n",
                {{Kind::kLibrary, "libQt6Gui.so.6", "/opt/my qt (6.4)/lib/libQt6Gui.so.6"}},
                ""},
        LddCase{"the virtual library as older loaders write it",
                "\tlinux-vdso.so.1 =>  (0x00007fff8e9fe000)\n",
                {{Kind::kVirtual, "linux-vdso.so.1", ""}},
                ""},
        LddCase{"a static program", "\tstatically linked\n", {}, ""},
        LddCase{"a library not found names it and its needer",
                "\tlibQt6Core.so.6 => /usr/lib/libQt6Core.so.6 (0x1)\n"
                "\tlibQt6WebEngineCore.so.6 => not found\n",
                {},
                "library libQt6WebEngineCore.so.6, needed by /opt/viewer/ebook, is not found"},
        LddCase{"a line of no known form", "\tsomething else\n", {}, "cannot read ldd's line"},
        LddCase{"a name without a place", "\tlibz.so.1 =>\n", {}, "cannot read ldd's line"}));

struct ExclusionCase {
  const char* what;
  std::set<std::string> needed;
  LibraryNeeds needs;
  std::set<std::string> carried;
};

void PrintTo(const ExclusionCase& c, std::ostream* os) {
  *os << c.what;
}

class DesktopExclusion : public testing::TestWithParam<ExclusionCase> {};

TEST_P(DesktopExclusion, LeavesOutTheDesktopsLibrariesAndWhatTheyNeed) {
  const ExclusionCase& c = GetParam();
  EXPECT_EQ(CarriedLibraries(c.needed, c.needs), c.carried);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopExclusion,
    testing::Values(
        ExclusionCase{"listed names and patterns stay out, their near namesakes stay in",
                      {"libc.so.6", "libcups.so.2", "libz.so.1", "libzstd.so.1", "libxcb.so.1",
                       "libxcb-dri3.so.0", "libxcb-randr.so.0", "libxcb-icccm.so.4", "libX11.so.6",
                       "libX11-xcb.so.1", "libXss.so.1", "libstdc++.so.6", "ld-linux-x86-64.so.2",
                       "libdbus-1.so.3"},
                      {},
                      {"libcups.so.2", "libzstd.so.1", "libxcb-randr.so.0", "libxcb-icccm.so.4",
                       "libXss.so.1", "libdbus-1.so.3"}},
        ExclusionCase{
            "a library needed only by an excluded one stays out",
            {"libQt6Gui.so.6", "libfontconfig.so.1", "libexpat.so.1"},
            {{"libQt6Gui.so.6", {"libfontconfig.so.1"}}, {"libfontconfig.so.1", {"libexpat.so.1"}}},
            {"libQt6Gui.so.6"}},
        ExclusionCase{"one needed by a carried and an excluded library stays out, through depth",
                      {"libglib-2.0.so.0", "libffi.so.8", "libgbm.so.1", "libwayland-server.so.0"},
                      {{"libglib-2.0.so.0", {"libffi.so.8"}},
                       {"libgbm.so.1", {"libwayland-server.so.0"}},
                       {"libwayland-server.so.0", {"libffi.so.8"}}},
                      {"libglib-2.0.so.0"}},
        ExclusionCase{
            "a carried library's other needs stay in",
            {"libharfbuzz.so.0", "libfreetype.so.6", "libpng16.so.16", "libglib-2.0.so.0",
             "libgraphite2.so.3"},
            {{"libharfbuzz.so.0", {"libfreetype.so.6", "libglib-2.0.so.0", "libgraphite2.so.3"}},
             {"libfreetype.so.6", {"libpng16.so.16"}}},
            {"libharfbuzz.so.0", "libglib-2.0.so.0", "libgraphite2.so.3"}},
        // An excluded library's needs reach only what the files need: nothing is added.
        ExclusionCase{"needs of a desktop library outside the list add nothing",
                      {"libQt6Core.so.6", "libfontconfig.so.1"},
                      {{"libfontconfig.so.1", {"libexpat.so.1", "libfreetype.so.6"}}},
                      {"libQt6Core.so.6"}}));

// What ties a book to the reader's hardware, display server, sound or configuration is the
// desktop's; everything else travels, the X extension and xcb protocol libraries among it.
TEST(DesktopLibraries, TheDesktopKeepsWhatIsTiedToItAndTheRestTravels) {
  const struct {
    const char* soname;
    bool desktop;
  } cases[] = {
      // The C library's parts and the loader, and the compiler's run-time libraries.
      {"libc.so.6", true},
      {"ld-linux-x86-64.so.2", true},
      {"libmvec.so.1", true},
      {"libnss_files.so.2", true},
      {"libthread_db.so.1", true},
      {"libstdc++.so.6", true},
      {"libgcc_s.so.1", true},
      // The graphics driver's.
      {"libGL.so.1", true},
      {"libEGL.so.1", true},
      {"libGLX.so.0", true},
      {"libGLdispatch.so.0", true},
      {"libglapi.so.0", true},
      {"libgbm.so.1", true},
      {"libdrm.so.2", true},
      {"libwayland-client.so.0", true},
      // glvnd's OpenGL entry points hold no driver code, and desktops' GL packages lack them.
      {"libOpenGL.so.0", false},
      // X: the core and the parts the GL driver speaks to the server with.
      {"libX11.so.6", true},
      {"libX11-xcb.so.1", true},
      {"libxcb.so.1", true},
      {"libxcb-dri2.so.0", true},
      {"libxcb-dri3.so.0", true},
      {"libXext.so.6", false},
      {"libXcomposite.so.1", false},
      {"libXdamage.so.1", false},
      {"libXtst.so.6", false},
      {"libxcb-render.so.0", false},
      {"libxcb-shape.so.0", false},
      {"libxcb-present.so.0", false},
      {"libxcb-icccm.so.4", false},
      {"libxcb-render-util.so.0", false},
      {"libxkbcommon.so.0", false},
      {"libxkbcommon-x11.so.0", false},
      {"libxkbfile.so.1", false},
      // Fonts with the reader's configuration; harfbuzz travels with its subsetter.
      {"libfontconfig.so.1", true},
      {"libfreetype.so.6", true},
      {"libexpat.so.1", true},
      {"libharfbuzz.so.0", false},
      {"libharfbuzz-subset.so.0", false},
      // Sound and devices.
      {"libasound.so.2", true},
      {"libjack.so.0", true},
      {"libpipewire-0.3.so.0", true},
      {"libusb-1.0.so.0", true},
      // The base system's, and what Debian 13's minimal system no longer has.
      {"libz.so.1", true},
      {"libuuid.so.1", true},
      {"libICE.so.6", true},
      {"libSM.so.6", true},
      {"libcom_err.so.2", false},
      {"libgpg-error.so.0", false},
      {"libzstd.so.1", false},
      {"libglib-2.0.so.0", false},
      {"libnss3.so", false},
      {"libicuuc.so.72", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDesktopLibrary(c.soname), c.desktop) << c.soname;
}

TEST(RuntimeNames, RefuseWhatCouldLeaveTheFolder) {
  for (const char* name : {"", "/etc/passwd", "lib/../../x", "..", "lib//x", "lib/./x", "lib/"}) {
    EXPECT_THROW(CheckRuntimeName(name), RuntimeGatherError) << name;
  }
  for (const char* name : {"ebook", "lib/libQt6Core.so.6", "lib/nss/libsoftokn3.so", "..x"}) {
    EXPECT_NO_THROW(CheckRuntimeName(name)) << name;
  }
}

TEST(RuntimeFiles, RefuseAViewerThatDoesNotNameItsQt) {
  // /bin/true ends at once and says nothing, as a viewer would that does not know the question.
  try {
    GatherRuntimeFiles("/bin/true", "/bin/true");
    FAIL() << "no error";
  } catch (const RuntimeGatherError& error) {
    EXPECT_NE(std::string(error.what()).find("did not name its Qt's plugins folder"),
              std::string::npos)
        << error.what();
  }
}

#ifdef EBOOK_VIEWER_PATH
TEST(RuntimeFiles, FromTheBuiltViewerCarryQtAndLeaveTheDesktopOut) {
  const std::string launcher = ProgramPath();  // any program serves as the launcher here
  const std::vector<RuntimeFile> files = GatherRuntimeFiles(EBOOK_VIEWER_PATH, launcher);

  std::vector<std::string> names;
  for (const RuntimeFile& file : files) names.push_back(file.name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  const std::set<std::string> held(names.begin(), names.end());
  for (const char* name : {"ebook",
                           "qt.conf",
                           "libexec/qt.conf",
                           "libexec/QtWebEngineProcess",
                           "libexec/QtWebEngineProcess.bin",
                           "plugins/platforms/libqxcb.so",
                           "plugins/platforms/libqoffscreen.so",
                           "resources/qtwebengine_resources.pak",
                           "translations/qtwebengine_locales/en-US.pak",
                           "lib/libQt6WebEngineCore.so.6",
                           "lib/libQt6Core.so.6",
                           "lib/libxkbcommon.so.0",
                           "lib/libxcb-icccm.so.4",
                           "lib/libnss3.so",
                           "lib/libXcomposite.so.1",
                           "lib/libXext.so.6",
                           "lib/libxcb-render.so.0",
                           "lib/libxcb-shape.so.0",
                           "lib/libOpenGL.so.0",
                           "lib/libharfbuzz.so.0"}) {
    EXPECT_TRUE(held.count(name)) << name;
  }
  // NSS loads its software token by name at run time, from libnss3.so's folder or nss/ below it.
  EXPECT_TRUE(held.count("lib/libsoftokn3.so") || held.count("lib/nss/libsoftokn3.so"));
  for (const char* name :
       {"lib/libc.so.6", "lib/libxcb.so.1", "lib/libX11-xcb.so.1", "lib/libfontconfig.so.1",
        "lib/libexpat.so.1", "lib/libstdc++.so.6", "lib/libGLX.so.0", "lib/libXau.so.6"}) {
    EXPECT_FALSE(held.count(name)) << name;
  }

  for (const RuntimeFile& file : files) {
    if (file.source.empty()) continue;
    EXPECT_TRUE(std::filesystem::is_regular_file(file.source)) << file.name;
    EXPECT_FALSE(std::filesystem::is_symlink(file.source)) << file.name << ": links are followed";
  }
  const auto find = [&files](std::string_view name) {
    return *std::find_if(files.begin(), files.end(),
                         [name](const RuntimeFile& file) { return file.name == name; });
  };
  EXPECT_EQ(find("qt.conf").content,
            "[Paths]\nPrefix=.\nLibraries=lib\nPlugins=plugins\nLibraryExecutables=libexec\n"
            "Data=.\nTranslations=translations\n");
  EXPECT_NE(find("libexec/qt.conf").content.find("\nPrefix=..\n"), std::string::npos);
  EXPECT_EQ(find("libexec/QtWebEngineProcess").source, std::filesystem::canonical(launcher));
  EXPECT_TRUE(find("ebook").executable);
  EXPECT_TRUE(find("libexec/QtWebEngineProcess.bin").executable);
  // The viewer and the helper, with room for the runtime's own loader's path.
  for (const char* program : {"ebook", "libexec/QtWebEngineProcess.bin"}) {
    const auto field = FindInterpreter(find(program).content);
    ASSERT_TRUE(field) << program;
    EXPECT_EQ(field->size, kInterpreterSpace) << program;
    EXPECT_EQ(field->path.rfind("/", 0), 0u) << program;
  }
  // The C library and its loader for older desktops, and what the runtime needs of them.
  const auto loader = std::find_if(files.begin(), files.end(), [](const RuntimeFile& file) {
    return file.name.rfind("glibc/ld-", 0) == 0;
  });
  ASSERT_NE(loader, files.end());
  EXPECT_TRUE(loader->executable);
  for (const char* name : {"glibc/libc.so.6", "glibc/libstdc++.so.6", "glibc/libfreetype.so.6",
                           "glibc/libexpat.so.1", "glibc/libpthread.so.0"})
    EXPECT_TRUE(held.count(name)) << name;
  const std::string versions = "\n" + find("glibc-versions.txt").content;
  EXPECT_NE(versions.find("\nlibc.so.6 GLIBC_2."), std::string::npos) << versions;
  EXPECT_NE(versions.find("\nlibstdc++.so.6 GLIBCXX_3.4"), std::string::npos) << versions;
  EXPECT_EQ(versions.find("GLIBC_PRIVATE"), std::string::npos) << versions;
  // Libraries shared with desktops' drivers, with the versions of the files carried: Mesa's X
  // parts load the X extension and xcb protocol libraries too.
  std::set<std::string> shared;
  for (const LibraryVersion& library : ParseLibraryVersions(find("driver-libraries.txt").content)) {
    EXPECT_TRUE(held.count("lib/" + library.soname)) << library.soname;
    EXPECT_FALSE(library.version.empty()) << library.soname;
    shared.insert(library.soname);
    // The X libraries' file names keep one number across releases.
    const bool x = library.soname.rfind("libX", 0) == 0 || library.soname.rfind("libxcb-", 0) == 0;
    EXPECT_EQ(library.by_symbols, x) << library.soname;
  }
  for (const char* soname : {"libzstd.so.1", "libffi.so.8", "libXext.so.6", "libXfixes.so.3",
                             "libxcb-randr.so.0", "libxcb-shm.so.0", "libxcb-sync.so.1"})
    EXPECT_TRUE(shared.count(soname)) << soname;
  for (const char* soname : {"libQt6Core.so.6", "libxkbcommon.so.0", "libnss3.so"})
    EXPECT_FALSE(shared.count(soname)) << soname;
  // What the launcher looks for on the desktop before unpacking: the desktop's libraries that
  // the viewer, the helper and the X platform need, but not the C library's own.
  const std::string host = "\n" + find("host-libraries.txt").content;
  for (const char* soname :
       {"libX11.so.6", "libxcb.so.1", "libX11-xcb.so.1", "libfontconfig.so.1", "libGLX.so.0"}) {
    EXPECT_NE(host.find(std::string("\n") + soname + "\n"), std::string::npos) << soname << host;
  }
  for (const char* soname : {"libc.so", "libm.so", "ld-linux", "libQt6", "libxkbcommon",
                             "libXcomposite", "libxcb-render", "libOpenGL"}) {
    EXPECT_EQ(host.find(std::string("\n") + soname), std::string::npos) << soname << host;
  }
}
#endif

}  // namespace
}  // namespace ebook
