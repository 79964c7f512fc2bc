// The desktop's newer copies of libraries its drivers share with the runtime: chosen by version
// from file names, with the desktop's copies of what they need that the runtime also carries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "runtime/elf_versions.h"
#include "runtime/host_libraries.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime_test_pack.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Builds small desktops in scratch folders and checks which of their libraries
// NewerDesktopLibraries takes in place of the runtime's own. Each of those tests puts the
// runtime's copy in one folder and a versioned desktop file with its soname link below another,
// then passes both folders, the runtime's version list and the machine number. The remaining tests
// check on their own the comparing and reading of versions and the reading of symbols and needs
// from ELF bytes. Real libraries come from the machine folder below, and what depends on them is
// skipped where they are missing.
constexpr char kMachineFolder[] = "/lib/x86_64-linux-gnu";

TEST(LibraryVersions, AreComparedNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Parts compare as numbers, not text, so 1.5.10 is above 1.5.9 and 1.2 below 1.10. A missing
  // part counts as zero, which makes 2.9 equal to 2.9.0.
  const Case cases[] = {{"1.5.4", "1.5.5", -1}, {"1.5.10", "1.5.9", 1},   {"2.9.14", "2.9.14", 0},
                        {"2.9", "2.9.0", 0},    {"7400.6", "8200.1", -1}, {"1.2", "1.10", -1}};
  for (const Case& one : cases) {
    const int order = CompareVersions(one.a, one.b);
    // CompareVersions promises a sign and no fixed size, so the result is reduced to -1, 0 or 1
    // before it is compared.
    EXPECT_EQ((order > 0) - (order < 0), one.order) << one.a << " " << one.b;
  }
  EXPECT_EQ(VersionOfFileName("libzstd.so.1.5.4"), "1.5.4");
  // The version is what follows ".so.", so the 2.0 in the library's own name is not part of it. A
  // part that is no number, as in the last name below, leaves no version at all.
  EXPECT_EQ(VersionOfFileName("libglib-2.0.so.0.7400.6"), "0.7400.6");
  EXPECT_EQ(VersionOfFileName("libc.so.6"), "6");
  EXPECT_EQ(VersionOfFileName("libfoo.so"), "");
  EXPECT_EQ(VersionOfFileName("libfoo.so.1.x"), "");
  // Three of the seven lines survive. Dropped are the line without a version, the name that is a
  // path, the third word that is not "symbols", and the line with a word after "symbols". A bad
  // line does not stop the good ones after it from being read.
  const auto read = ParseLibraryVersions(
      "libzstd.so.1 1.5.4\nbad\n../x 1\nlibffi.so.8 8.1.2\nlibXext.so.6 6.4.0 symbols\n"
      "libXi.so.6 6.1.0 other\nlibXau.so.6 6.0.0 symbols x");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1].soname, "libffi.so.8");
  EXPECT_FALSE(read[1].by_symbols);
  EXPECT_TRUE(read[2].by_symbols);
  // Writing the list back gives just the accepted lines, in their order, with the "symbols" mark
  // kept.
  EXPECT_EQ(LibraryVersionsText(read),
            "libzstd.so.1 1.5.4\nlibffi.so.8 8.1.2\nlibXext.so.6 6.4.0 symbols\n");
}

// A desktop below a scratch folder with copies of this machine's libxml2 and liblzma under
// versions of the test's choosing; the runtime's folder carries liblzma.
class DesktopRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* library : {"libxml2.so.2", "liblzma.so.5"})
      if (::access((std::string(kMachineFolder) + "/" + library).c_str(), R_OK) != 0)
        GTEST_SKIP() << "this machine has no " << library;
    fs::create_directories(root_.path() + kMachineFolder);
    fs::create_directories(runtime_.path());
    // Plain text, not an ELF file: for this folder to carry liblzma, a file of that name is
    // enough.
    ASSERT_TRUE(WriteWholeFile(runtime_.path() + "/liblzma.so.5", "carried"));
    std::string header;
    ASSERT_TRUE(ReadWholeFile("/proc/self/exe", header));
    // The installed copies come from this machine, so the number is read from the running test
    // program itself.
    machine_ = ElfMachine(header);
  }
  // Lays a library out as a distribution does: a file with the full version and a soname link to
  // it. The version's first number is dropped because the soname already ends in it: libxml2.so.2
  // with 2.14.3 becomes libxml2.so.2.14.3. The first numbers must therefore agree.
  void Install(const std::string& soname, const std::string& version) {
    const std::string folder = root_.path() + kMachineFolder;
    const std::string file = soname + "." + version.substr(version.find('.') + 1);
    // The machine's soname is itself usually a link, so canonical finds the real file to copy.
    fs::copy_file(fs::canonical(std::string(kMachineFolder) + "/" + soname), folder + "/" + file);
    fs::create_symlink(file, folder + "/" + soname);
  }
  // Lists libxml2 alone, so liblzma can enter the result only as something libxml2 needs.
  std::vector<std::string> Chosen(const std::string& carried_version) {
    return NewerDesktopLibraries({{"libxml2.so.2", carried_version}}, runtime_.path(), root_.path(),
                                 machine_);
  }

  ScratchFolder root_;
  ScratchFolder runtime_;
  uint16_t machine_ = 0;
};

TEST_F(DesktopRoot, ANewerDesktopCopyIsTakenWithWhatItNeedsThatTheRuntimeCarries) {
  Install("libxml2.so.2", "2.14.3");
  Install("liblzma.so.5", "5.8.1");
  // Paths are given as the desktop sees them, without the scratch root, and by soname rather than
  // by versioned file. The comparison is of whole vectors, so the order counts too. libxml2 also
  // needs libc.so.6, which neither folder has; that does not hold it back, since the runtime does
  // not carry it.
  const std::vector<std::string> expected = {std::string(kMachineFolder) + "/liblzma.so.5",
                                             std::string(kMachineFolder) + "/libxml2.so.2"};
  EXPECT_EQ(Chosen("2.9.14"), expected);
  // As new or older: the runtime's own.
  EXPECT_TRUE(Chosen("2.14.3").empty());
  EXPECT_TRUE(Chosen("2.15.0").empty());
}

TEST_F(DesktopRoot, ADesktopCopyWhoseNeedsTheDesktopLacksIsLeftOut) {
  // 2.14.3 is newer than 2.9.14, but liblzma.so.5 is missing from this desktop while the runtime
  // carries it. The newer libxml2 would then be paired with the runtime's liblzma, so it is not
  // taken.
  Install("libxml2.so.2", "2.14.3");
  EXPECT_TRUE(Chosen("2.9.14").empty());
  // Not on the desktop at all.
  EXPECT_TRUE(
      NewerDesktopLibraries({{"libzstd.so.1", "1.5.4"}}, runtime_.path(), root_.path(), machine_)
          .empty());
}

// A small x86-64 shared library's bytes: an ELF header and the dynamic symbol table naming
// `defined` as defined global symbols and `undefined` as needs from elsewhere.
std::string SmallLibrary(const std::vector<std::string>& defined,
                         const std::vector<std::string>& undefined = {}) {
  // Offset 0 of a string table is the empty name, which the null symbol uses, so the first real
  // name starts at 1.
  std::string strings(1, '\0');
  std::string symbols(24, '\0');  // the null symbol
  const auto add = [&](const std::string& name, bool is_defined) {
    std::string symbol(24, '\0');
    // The offset has to be taken before the name is appended. For xcb_a and xcb_b the offsets are
    // 1 and 7, as each name takes six bytes with its closing zero.
    const uint32_t at = static_cast<uint32_t>(strings.size());
    for (int i = 0; i < 4; ++i) symbol[i] = static_cast<char>(at >> (8 * i));
    symbol[4] = static_cast<char>(0x12);  // global function
    // Any index but zero marks the symbol as defined; zero, left in place for the others, means
    // undefined.
    if (is_defined) symbol[6] = 9;        // a section index: defined here
    symbols += symbol;
    strings += name + '\0';
  };
  for (const std::string& name : defined) add(name, true);
  for (const std::string& name : undefined) add(name, false);
  // Writes `value` little-endian into bytes that must already exist; it never makes the string
  // longer.
  const auto put = [](std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  std::string file(64, '\0');
  // The literal is split after \x7f because E is a hex digit and would be read as part of the
  // escape. Six bytes replace six, so the header stays 64 long.
  file.replace(0, 6,
               "\x7f"
               "ELF\x02\x01");
  file[6] = 1;
  put(file, 16, 3, 2);   // a shared object
  put(file, 18, 62, 2);  // x86-64
  const size_t symbols_at = file.size();
  file += symbols;
  const size_t strings_at = file.size();
  file += strings;
  const size_t table = file.size();
  // Where the section headers start, then the size of one and their number. They come last in the
  // file, so a cut file loses them first.
  put(file, 40, table, 8);
  put(file, 58, 64, 2);
  put(file, 60, 3, 2);
  // The first of the three stays all zero, as ELF reserves section 0.
  std::string headers(3 * 64, '\0');
  put(headers, 64 + 4, 11, 4);  // SHT_DYNSYM, its strings in section 2
  put(headers, 64 + 24, symbols_at, 8);
  put(headers, 64 + 32, symbols.size(), 8);
  put(headers, 64 + 40, 2, 4);
  put(headers, 128 + 4, 3, 4);  // SHT_STRTAB
  put(headers, 128 + 24, strings_at, 8);
  put(headers, 128 + 32, strings.size(), 8);
  return file + headers;
}

TEST(ElfDefinedSymbols, AreTheDefinedOnesSortedAndACutFileHasNone) {
  // The names are given out of order to show the sorting. _end and __bss_start are defined in the
  // file yet left out, and xcb_connect is left out as undefined.
  const std::string library =
      SmallLibrary({"xcb_b", "_end", "xcb_a", "__bss_start"}, {"xcb_connect"});
  EXPECT_EQ(ElfDefinedSymbols(library), (std::vector<std::string_view>{"xcb_a", "xcb_b"}));
  // The sizes give no file, a bare header, and 221 of 442 bytes, which ends before the section
  // headers at 250.
  for (const size_t size : {size_t{0}, size_t{64}, library.size() / 2})
    EXPECT_TRUE(ElfDefinedSymbols(std::string_view(library).substr(0, size)).empty()) << size;
  std::string real;
  if (ReadWholeFile(std::string(kMachineFolder) + "/libxml2.so.2", real)) {
    const std::vector<std::string_view> names = ElfDefinedSymbols(real);
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "xmlReadMemory"));
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), "malloc"));  // libc's
  }
}

// The X and xcb libraries keep one number in their file names across releases: a later release
// on the desktop is known by defining all the runtime copy's symbols and more.
TEST(NewerDesktopLibraries, ALaterReleaseUnderTheSameNumberIsKnownByItsSymbols) {
  const struct {
    const char* what;
    const char* ours;  // the version the runtime's list gives its copy
    bool by_symbols;   // and whether it lists the library as known by its symbols
    const char* desktop_file;
    std::vector<std::string> desktop;
    bool taken;
  } cases[] = {
      {"more symbols, all of ours among them",
       "0.0.0",
       true,
       "libxcb-present.so.0.0.0",
       {"xcb_present_id", "xcb_present_pixmap", "xcb_present_pixmap_synced"},
       true},
      {"the same symbols",
       "0.0.0",
       true,
       "libxcb-present.so.0.0.0",
       {"xcb_present_id", "xcb_present_pixmap"},
       false},
      {"more symbols but one of ours missing",
       "0.0.0",
       true,
       "libxcb-present.so.0.0.0",
       {"xcb_present_id", "xcb_present_other", "xcb_present_pixmap_synced"},
       false},
      {"more symbols under an older number",
       "0.0.1",
       true,
       "libxcb-present.so.0.0.0",
       {"xcb_present_id", "xcb_present_pixmap", "xcb_present_pixmap_synced"},
       false},
      {"more symbols, but the list does not ask for symbols",
       "0.0.0",
       false,
       "libxcb-present.so.0.0.0",
       {"xcb_present_id", "xcb_present_pixmap", "xcb_present_pixmap_synced"},
       false},
      {"a greater number, whatever the symbols",
       "0.0.0",
       false,
       "libxcb-present.so.0.1.0",
       {"xcb_present_id"},
       true},
  };
  uint16_t machine = 0;
  {
    std::string header;
    ASSERT_TRUE(ReadWholeFile("/proc/self/exe", header));
    machine = ElfMachine(header);
  }
  // Each case gets fresh folders, so no library of an earlier case can be found. The runtime's
  // copy is the same throughout and defines two symbols; the desktop's file name, its symbols and
  // the list entry vary.
  for (const auto& c : cases) {
    ScratchFolder root, runtime;
    const std::string folder = root.path() + kMachineFolder;
    fs::create_directories(folder);
    ASSERT_TRUE(WriteWholeFile(folder + "/" + c.desktop_file, SmallLibrary(c.desktop)));
    // The file behind this link carries the version: 0.0.0 in most cases, 0.1.0 in the last.
    fs::create_symlink(c.desktop_file, folder + "/libxcb-present.so.0");
    ASSERT_TRUE(WriteWholeFile(runtime.path() + "/libxcb-present.so.0",
                               SmallLibrary({"xcb_present_id", "xcb_present_pixmap"})));
    const std::vector<std::string> chosen = NewerDesktopLibraries(
        {{"libxcb-present.so.0", c.ours, c.by_symbols}}, runtime.path(), root.path(), machine);
    EXPECT_EQ(chosen.size(), c.taken ? 1u : 0u) << c.what;
    if (c.taken && !chosen.empty()) {
      EXPECT_EQ(chosen[0], std::string(kMachineFolder) + "/libxcb-present.so.0") << c.what;
    }
  }
}

TEST(ElfNeededLibraries, AreReadAndACutFileHasNone) {
  std::string bytes;
  if (!ReadWholeFile(std::string(kMachineFolder) + "/libxml2.so.2", bytes))
    GTEST_SKIP() << "this machine has no libxml2";
  const std::vector<std::string> needed = ElfNeededLibraries(bytes);
  // The DesktopRoot tests rely on this need: without it libxml2 would not bring liblzma along.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "liblzma.so.5"), needed.end());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
  for (const size_t size : {size_t{0}, size_t{64}, bytes.size() / 2})
    EXPECT_TRUE(ElfNeededLibraries(std::string_view(bytes).substr(0, size)).empty()) << size;
}

}  // namespace
}  // namespace ebook
