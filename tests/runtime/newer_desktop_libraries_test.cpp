// The desktop's newer copies of libraries its drivers share with the runtime: chosen by version
// from file names, with the desktop's copies of what they need that the runtime also carries.
#include <gtest/gtest.h>
#include <unistd.h>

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

constexpr char kMachineFolder[] = "/lib/x86_64-linux-gnu";

TEST(LibraryVersions, AreComparedNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {{"1.5.4", "1.5.5", -1}, {"1.5.10", "1.5.9", 1},   {"2.9.14", "2.9.14", 0},
                        {"2.9", "2.9.0", 0},    {"7400.6", "8200.1", -1}, {"1.2", "1.10", -1}};
  for (const Case& one : cases) {
    const int order = CompareVersions(one.a, one.b);
    EXPECT_EQ((order > 0) - (order < 0), one.order) << one.a << " " << one.b;
  }
  EXPECT_EQ(VersionOfFileName("libzstd.so.1.5.4"), "1.5.4");
  EXPECT_EQ(VersionOfFileName("libglib-2.0.so.0.7400.6"), "0.7400.6");
  EXPECT_EQ(VersionOfFileName("libc.so.6"), "6");
  EXPECT_EQ(VersionOfFileName("libfoo.so"), "");
  EXPECT_EQ(VersionOfFileName("libfoo.so.1.x"), "");
  const auto read = ParseLibraryVersions("libzstd.so.1 1.5.4\nbad\n../x 1\nlibffi.so.8 8.1.2");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].soname, "libffi.so.8");
  EXPECT_EQ(LibraryVersionsText(read), "libzstd.so.1 1.5.4\nlibffi.so.8 8.1.2\n");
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
    ASSERT_TRUE(WriteWholeFile(runtime_.path() + "/liblzma.so.5", "carried"));
    std::string header;
    ASSERT_TRUE(ReadWholeFile("/proc/self/exe", header));
    machine_ = ElfMachine(header);
  }
  void Install(const std::string& soname, const std::string& version) {
    const std::string folder = root_.path() + kMachineFolder;
    const std::string file = soname + "." + version.substr(version.find('.') + 1);
    fs::copy_file(fs::canonical(std::string(kMachineFolder) + "/" + soname), folder + "/" + file);
    fs::create_symlink(file, folder + "/" + soname);
  }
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
  const std::vector<std::string> expected = {std::string(kMachineFolder) + "/liblzma.so.5",
                                             std::string(kMachineFolder) + "/libxml2.so.2"};
  EXPECT_EQ(Chosen("2.9.14"), expected);
  // As new or older: the runtime's own.
  EXPECT_TRUE(Chosen("2.14.3").empty());
  EXPECT_TRUE(Chosen("2.15.0").empty());
}

TEST_F(DesktopRoot, ADesktopCopyWhoseNeedsTheDesktopLacksIsLeftOut) {
  Install("libxml2.so.2", "2.14.3");
  EXPECT_TRUE(Chosen("2.9.14").empty());
  // Not on the desktop at all.
  EXPECT_TRUE(
      NewerDesktopLibraries({{"libzstd.so.1", "1.5.4"}}, runtime_.path(), root_.path(), machine_)
          .empty());
}

TEST(ElfNeededLibraries, AreReadAndACutFileHasNone) {
  std::string bytes;
  if (!ReadWholeFile(std::string(kMachineFolder) + "/libxml2.so.2", bytes))
    GTEST_SKIP() << "this machine has no libxml2";
  const std::vector<std::string> needed = ElfNeededLibraries(bytes);
  EXPECT_NE(std::find(needed.begin(), needed.end(), "liblzma.so.5"), needed.end());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
  for (const size_t size : {size_t{0}, size_t{64}, bytes.size() / 2})
    EXPECT_TRUE(ElfNeededLibraries(std::string_view(bytes).substr(0, size)).empty()) << size;
}

}  // namespace
}  // namespace ebook
