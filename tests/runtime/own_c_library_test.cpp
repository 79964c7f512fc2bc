// A runtime's own C library: the versions read from ELF files, the interpreter field made room
// for and set, the decision from the reader's libraries, and the cache that records the change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os_files.h"
#include "runtime/elf_versions.h"
#include "runtime/own_c_library.h"
#include "runtime/program_interpreter.h"
#include "runtime/runtime_cache.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime_test_pack.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;
using testing_support::PackFile;
using testing_support::ScratchFolder;

// Checks how a runtime that brings its own C library is prepared, chosen and cached, mostly with
// this test program's own file as the ELF sample. Version needs and definitions are read from it
// and from the machine's libc; its interpreter field is then moved, widened and rewritten, and the
// copies are really started. Other tests decide whether a set of libraries meets a list of needs
// and read loader and needs from a pack. The cache tests unpack such a program, set its loader and
// check when the folder is kept or made again.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// This test program: a dynamic ELF64 program of this machine.
std::string OwnProgram() {
  return FileBytes("/proc/self/exe");
}

// The first readable libc in the usual folders, or an empty string, on which the tests that need
// one skip.
std::string MachineLibc() {
  for (const char* path : {"/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib64/libc.so.6",
                           "/lib/aarch64-linux-gnu/libc.so.6"})
    if (::access(path, R_OK) == 0) return path;
  return "";
}

// Runs `path` with no arguments; its exit status, or -1 when it could not start.
int RunProgramAt(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The programs run here are copies of this test program. The filter excludes every test, so a
    // copy that starts ends at once with 0; without it the copy would run this whole suite again
    // and start further copies.
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--gtest_filter=-*"),
                          nullptr};
    ::execv(path.c_str(), argv);
    ::_exit(126);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A failed execv ends the child with 126, and a child killed by a signal gives -1. The tests
  // tell just 0 from the rest.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns void because the ASSERT macros need it. A failure leaves this helper, not the test that
// called it.
void WriteProgram(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

TEST(ElfVersions, ReadsTheCLibrarysDefinitionsAndAProgramsNeeds) {
  const std::string libc = MachineLibc();
  if (libc.empty()) GTEST_SKIP() << "no libc.so.6 in the usual folders";
  const std::vector<std::string> defined = ElfVersionDefinitions(FileBytes(libc));
  // The library's own soname stands among its definitions, as the base version, next to names such
  // as GLIBC_2.17.
  EXPECT_NE(std::find(defined.begin(), defined.end(), "libc.so.6"), defined.end());
  EXPECT_NE(std::find(defined.begin(), defined.end(), "GLIBC_2.17"), defined.end());

  const auto needs = ElfVersionNeeds(OwnProgram());
  ASSERT_EQ(needs.count("libc.so.6"), 1u);
  // This program is running on the machine's libc, so each version it needs from there must be
  // among those defined.
  for (const std::string& version : needs.at("libc.so.6")) {
    EXPECT_EQ(version.rfind("GLIBC_", 0), 0u) << version;
    EXPECT_NE(std::find(defined.begin(), defined.end(), version), defined.end()) << version;
  }
}

TEST(ElfVersions, AFileCutShortOrNotElfHasNone) {
  const std::string libc = MachineLibc();
  if (libc.empty()) GTEST_SKIP() << "no libc.so.6 in the usual folders";
  const std::string bytes = FileBytes(libc);
  // The cuts leave nothing, the identification bytes, the ELF64 header alone, one page, and half
  // the file. Each must give an empty result, not a read past the end.
  for (const size_t size : {size_t{0}, size_t{16}, size_t{64}, size_t{4096}, bytes.size() / 2}) {
    const std::string_view cut = std::string_view(bytes).substr(0, size);
    EXPECT_TRUE(ElfVersionDefinitions(cut).empty()) << size;
    EXPECT_TRUE(ElfVersionNeeds(cut).empty()) << size;
  }
  // The first byte is that of an ELF file, the following ones are not.
  EXPECT_TRUE(ElfVersionDefinitions(std::string(200, '\x7f')).empty());
}

TEST(ProgramInterpreter, ReservedSpaceKeepsTheProgramRunningAndTakesALongLoaderPath) {
  const std::string program = OwnProgram();
  const auto built = FindInterpreter(program);
  ASSERT_TRUE(built);
  const std::string reserved = ReserveInterpreterSpace(program);
  const auto field = FindInterpreter(reserved);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->path, built->path);
  // The new field begins where the old file ended: space is added at the end, and the path in it
  // is still the built one.
  EXPECT_EQ(field->offset, program.size());
  EXPECT_EQ(field->size, kInterpreterSpace);
  // These 32 bytes hold the identification, type, machine and entry point. The program header
  // offset comes right after them and is not compared.
  EXPECT_EQ(reserved.substr(0, 64).substr(0, 32), program.substr(0, 32));

  ScratchFolder scratch;
  const std::string copy = scratch.path() + "/reserved";
  WriteProgram(copy, reserved);
  EXPECT_EQ(RunProgramAt(copy), 0);

  // The loader by a path longer than any built program has room for: the kernel takes it.
  const std::string deep =
      scratch.path() + "/" + std::string(200, 'l') + "/" + std::string(200, 'd');
  fs::create_directories(deep);
  const std::string loader = deep + "/ld.so";
  fs::create_symlink(fs::canonical(built->path), loader);
  std::string moved = reserved;
  // The replacement is exactly as long as the field, so nothing after it shifts.
  moved.replace(field->offset, field->size, InterpreterBytes(loader, field->size));
  WriteProgram(copy + "-moved", moved);
  EXPECT_EQ(RunProgramAt(copy + "-moved"), 0);

  // The same edit with a loader that does not exist. That this copy fails shows the kernel reads
  // the new field and not the old path still in the file.
  std::string nowhere = reserved;
  nowhere.replace(field->offset, field->size, InterpreterBytes(deep + "/none", field->size));
  WriteProgram(copy + "-nowhere", nowhere);
  EXPECT_NE(RunProgramAt(copy + "-nowhere"), 0);
}

TEST(ProgramInterpreter, RefusesWhatHasNoFieldOrNoRoom) {
  const std::string program = OwnProgram();
  // 63 is one byte short of an ELF64 header and 64 is the header alone. After it, 200 bytes have
  // room for at most two whole program headers of 56 bytes.
  for (const size_t size : {size_t{0}, size_t{63}, size_t{64}, size_t{200}})
    EXPECT_FALSE(FindInterpreter(std::string_view(program).substr(0, size))) << size;
  EXPECT_THROW(ReserveInterpreterSpace("not a program"), RuntimePackError);
  EXPECT_THROW(ReserveInterpreterSpace(FileBytes(EBOOK_LAUNCHER_PATH).substr(0, 64)),
               RuntimePackError);
  // A path of 28 characters needs 29 bytes with its closing zero, so a field of 28 is too small.
  EXPECT_THROW(InterpreterBytes(std::string(28, 'x'), 28), RuntimePackError);
  // Three characters and five zeros fill the eight bytes. The length is passed because the literal
  // would otherwise end at its first zero.
  EXPECT_EQ(InterpreterBytes("/ld", 8), std::string("/ld\0\0\0\0\0", 8));
}

TEST(OwnCLibrary, TheReadersLibrariesAreEnoughOnlyWithEveryVersionNeeded) {
  if (MachineLibc().empty()) GTEST_SKIP() << "no libc.so.6 in the usual folders";
  struct Case {
    std::vector<VersionNeed> needs;
    bool enough;
  };
  // No needs are met by any machine. One missing version is enough to refuse, even beside one that
  // is present, and so is a library that is not found.
  const Case cases[] = {
      {{}, true},
      {{{"libc.so.6", "GLIBC_2.17"}}, true},
      {{{"libc.so.6", "GLIBC_2.17"}, {"libc.so.6", "GLIBC_99.0"}}, false},
      {{{"libno-such-library.so.1", "X_1"}}, false},
  };
  // Bytes 18 and 19 of the ELF header are the machine number, low byte first: 62 and 0 give 62 for
  // x86-64.
  const uint16_t machine = static_cast<uint16_t>(static_cast<unsigned char>(OwnProgram()[18]) |
                                                 static_cast<unsigned char>(OwnProgram()[19]) << 8);
  for (const Case& one : cases)
    EXPECT_EQ(HostLibrariesHave(one.needs, "", machine), one.enough) << VersionNeedsText(one.needs);
  // A machine's root without a C library has none of it.
  ScratchFolder empty;
  EXPECT_FALSE(HostLibrariesHave({{"libc.so.6", "GLIBC_2.17"}}, empty.path(), machine));
}

TEST(OwnCLibrary, ThePackNamesItsLoaderAndItsNeeds) {
  const std::vector<VersionNeed> needs = {{"libc.so.6", "GLIBC_2.34"},
                                          {"libstdc++.so.6", "GLIBCXX_3.4.30"}};
  // The needs travel in the pack as a file of text, so the check below also covers writing that
  // text and reading it back. The C library lies in the same folder as the loader and must not be
  // taken for it.
  const std::string section =
      testing_support::MakePackSection({{"ebook", "x", true},
                                        {"glibc/libc.so.6", "c"},
                                        {"glibc/ld-linux-x86-64.so.2", "l", true},
                                        {kCLibraryNeedsFile, VersionNeedsText(needs)}});
  const RuntimePack pack = ReadRuntimePack(section);
  EXPECT_EQ(OwnLoaderOf(pack), "glibc/ld-linux-x86-64.so.2");
  const std::vector<VersionNeed> read = CLibraryNeedsOf(pack);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].soname, "libstdc++.so.6");
  EXPECT_EQ(read[1].version, "GLIBCXX_3.4.30");

  // A pack without a C library of its own is valid: it has no loader and an empty list of needs.
  const std::string without = testing_support::MakePackSection({{"ebook", "x", true}});
  const RuntimePack lean = ReadRuntimePack(without);
  EXPECT_FALSE(OwnLoaderOf(lean));
  EXPECT_TRUE(CLibraryNeedsOf(lean).empty());
}

// The cache with a program whose loader is set when it is unpacked.
class OwnLoaderCache : public ::testing::Test {
 protected:
  // The program is packed with its space already reserved, so the loader's path in the cache fits
  // when it is unpacked. Nothing is started here, so the packed loader can be plain text.
  OwnLoaderCache()
      : program_(ReserveInterpreterSpace(OwnProgram())),
        section_(testing_support::MakePackSection(
            {{"ebook", program_, true}, {"glibc/ld.so", "loader", true}, {"lib/a.so", "a"}})),
        pack_(ReadRuntimePack(section_)),
        cache_(scratch_.path() + "/cache"),
        runtime_(cache_ + "/" + RuntimeFolderName(pack_.hash)),
        loader_{"glibc/ld.so", {"ebook"}} {}

  // Reads the program as it lies in the cache folder, not as packed; empty when it has no
  // interpreter field.
  std::string NamedLoader() {
    const auto field = FindInterpreter(FileBytes(runtime_ + "/ebook"));
    return field ? field->path : "";
  }

  // Members are built in this order, and each initializer uses earlier ones: the program goes into
  // the section, the section into the pack, and the pack's hash into the folder name.
  ScratchFolder scratch_;
  std::string program_;
  std::string section_;
  RuntimePack pack_;
  std::string cache_;
  std::string runtime_;
  ProgramLoader loader_;
};

TEST_F(OwnLoaderCache, TheProgramNamesTheRuntimesLoaderAndLaterStartsKeepIt) {
  const std::string built = FindInterpreter(program_)->path;
  EXPECT_TRUE(EnsureRuntime(pack_, cache_, {}, loader_).unpacked);
  // The pack names the loader by a relative path, but the program gets the full path inside this
  // cache folder.
  EXPECT_EQ(NamedLoader(), runtime_ + "/glibc/ld.so");
  EXPECT_TRUE(RunsOnOwnLoader(runtime_));
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_, loader_), RuntimeState::kReady);
  EXPECT_FALSE(EnsureRuntime(pack_, cache_, {}, loader_).unpacked);

  // A stamp that changed: every byte is checked, the changed field counted as it was built.
  ASSERT_EQ(::utimensat(AT_FDCWD, (runtime_ + "/ebook").c_str(), nullptr, 0), 0);
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_, loader_), RuntimeState::kReady);
  EXPECT_FALSE(EnsureRuntime(pack_, cache_, {}, loader_).unpacked);

  // Wanted as built (the reader's C library is new enough now): made again, the record gone.
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_), RuntimeState::kUnusable);
  EXPECT_TRUE(EnsureRuntime(pack_, cache_).unpacked);
  EXPECT_EQ(NamedLoader(), built);
  EXPECT_FALSE(RunsOnOwnLoader(runtime_));
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_, loader_), RuntimeState::kUnusable);
}

TEST_F(OwnLoaderCache, AChangedProgramOrRecordIsNotTaken) {
  ASSERT_TRUE(EnsureRuntime(pack_, cache_, {}, loader_).unpacked);
  const std::string record = runtime_ + "/.ebook-interpreters";
  // Kept from the intact folder, to be written back shortened at the end.
  std::string text = FileBytes(record);
  // Another loader written into the program: its bytes are not the pack's.
  {
    std::string bytes = FileBytes(runtime_ + "/ebook");
    const auto field = FindInterpreter(bytes);
    bytes.replace(field->offset, field->size, InterpreterBytes("/tmp/evil", field->size));
    // Opened without truncating and written over in place. The padded path fills the field, so the
    // file's size stays the same and only its content can give the change away.
    const int fd = ::open((runtime_ + "/ebook").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  // The field is counted as built only when it names the runtime's own loader; any other path
  // makes the bytes differ from the pack's.
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_, loader_), RuntimeState::kUnusable);
  EXPECT_TRUE(EnsureRuntime(pack_, cache_, {}, loader_).unpacked);
  EXPECT_EQ(NamedLoader(), runtime_ + "/glibc/ld.so");

  // A record that does not read.
  ASSERT_EQ(::unlink(record.c_str()), 0);
  // The program was made right again above, so the record, now three bytes short, is what makes
  // the folder unusable.
  ASSERT_TRUE(WriteWholeFile(record, text.substr(0, text.size() - 3)));
  ASSERT_EQ(::chmod(record.c_str(), 0600), 0);
  EXPECT_EQ(CheckRuntimeFolder(runtime_, pack_, loader_), RuntimeState::kUnusable);
}

}  // namespace
}  // namespace ebook
