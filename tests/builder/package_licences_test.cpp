// The licence texts a portable book carries: the packages that own its runtime's files, as dpkg
// names them, and `ebook-build licences`, which lists them.
#include "ebook-build/package_licences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/command_line.h"
#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/runtime_licences.h"
#include "runtime/runtime_manifest.h"
#include "runtime/runtime_pack.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"
#include "units/archive_writer.h"

namespace ebook {
namespace {

using testing_support::RunBuilder;
using testing_support::TempFolder;

TEST(DpkgOwners, AreReadFromWhatDpkgPrints) {
  const auto owners = ParseDpkgOwners(
      "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6\n"
      "libqt6core6:amd64: /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2\n"
      "shared-mime-info: /usr/share/mime/packages/freedesktop.org.xml\n"
      "libgl1-mesa-dri:amd64, mesa-va-drivers:amd64: /usr/lib/x86_64-linux-gnu/dri\n"
      "diversion by dash from: /bin/sh\n"
      "diversion by dash to: /bin/sh.distrib\n"
      "dpkg-query: no path found matching pattern /opt/x\n"
      "\n"
      "a line of no form\n");
  // The architecture is cut from the package name, and of several owners the first is kept:
  // "libgl1-mesa-dri:amd64, mesa-va-drivers:amd64" gives libgl1-mesa-dri. The diversion lines also
  // have a colon before a path but name no package, so they must not become entries. Lines of any
  // other form are passed over.
  const std::map<std::string, std::string> expected = {
      {"/lib/x86_64-linux-gnu/libc.so.6", "libc6"},
      {"/usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", "libqt6core6"},
      {"/usr/share/mime/packages/freedesktop.org.xml", "shared-mime-info"},
      {"/usr/lib/x86_64-linux-gnu/dri", "libgl1-mesa-dri"}};
  EXPECT_EQ(owners, expected);
}

TEST(DpkgOwners, APathIsAskedForUnderTheSpellingsOfAMergedUsr) {
  using Spellings = std::vector<std::string>;
  // Where /lib is a link to /usr/lib a file has two paths, but dpkg finds it only under the one
  // its package lists. The path as given comes first, then the other.
  EXPECT_EQ(PackagedSpellings("/usr/lib/x86_64-linux-gnu/libc.so.6"),
            (Spellings{"/usr/lib/x86_64-linux-gnu/libc.so.6", "/lib/x86_64-linux-gnu/libc.so.6"}));
  EXPECT_EQ(PackagedSpellings("/lib64/ld-linux-x86-64.so.2"),
            (Spellings{"/lib64/ld-linux-x86-64.so.2", "/usr/lib64/ld-linux-x86-64.so.2"}));
  EXPECT_EQ(PackagedSpellings("/usr/share/doc/x"), (Spellings{"/usr/share/doc/x"}));
  // The path starts with the letters of /usr/lib but lies in another folder, so a whole folder
  // name has to match, not just a prefix of the text.
  EXPECT_EQ(PackagedSpellings("/usr/library/x"), (Spellings{"/usr/library/x"}));
}

// A file of this system's zlib package, one of no package and one of the project's own: zlib's
// copyright file and the project's licence are carried, and the stray file is warned about.
TEST(PackageLicences, AreTheOwningPackagesCopyrightFilesAndTheProjectsOwn) {
  const std::string zlib = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (::access("/usr/bin/dpkg", X_OK) != 0 || ::access(zlib.c_str(), R_OK) != 0 ||
      ::access("/usr/share/doc/zlib1g/copyright", R_OK) != 0)
    GTEST_SKIP() << "not a Debian system with zlib1g";
  TempFolder folder;
  testing_support::WriteFile(folder / "libstray.so.1", "stray");
  testing_support::WriteFile(folder / "viewer", "ours");
  // The viewer is both the last member of the "ebook" entry and in the list passed below, which
  // marks it as the project's own. qt.conf has content and no source path, so there is no file to
  // ask dpkg about. That leaves the stray library as the one entry to warn of.
  std::vector<RuntimeFile> files = {
      {"ebook", "", "ours, made", true, folder / "viewer"},
      {"lib/libstray.so.1", folder / "libstray.so.1", "", false, ""},
      {"lib/libz.so.1", std::filesystem::canonical(zlib).string(), "", false, ""},
      {"qt.conf", "", "[Paths]\n", false, ""},
  };
  Diagnostics diagnostics;
  AddPackageLicences(files, {folder / "viewer"}, "the-viewer", diagnostics);

  std::vector<std::string> names;
  for (const RuntimeFile& file : files) names.push_back(file.name);
  // The files given keep their places and the licences follow them, which is what the indexes 4
  // and 5 below rely on.
  EXPECT_EQ(names, (std::vector<std::string>{"ebook", "lib/libstray.so.1", "lib/libz.so.1",
                                             "qt.conf", "share/licenses/ebook/copyright",
                                             "share/licenses/zlib1g/copyright"}));
  EXPECT_EQ(files[4].content, ProjectCopyrightFile());
  // Compared in resolved form, because a package's documentation may itself be reached through a
  // link.
  EXPECT_EQ(files[5].source, std::filesystem::canonical("/usr/share/doc/zlib1g/copyright"));
  ASSERT_EQ(diagnostics.all().size(), 1u);
  EXPECT_EQ(FormatDiagnostic(diagnostics.all()[0]),
            "the-viewer: warning: no package of this system owns " + folder / "libstray.so.1" +
                " (carried as lib/libstray.so.1), so the book carries no licence text for it");
}

TEST(PackageLicences, APackageWithoutItsCopyrightFileIsAWarning) {
  const std::string zlib = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (::access("/usr/bin/dpkg", X_OK) != 0 || ::access(zlib.c_str(), R_OK) != 0)
    GTEST_SKIP() << "not a Debian system with zlib1g";
  TempFolder docs;
  std::vector<RuntimeFile> files = {{"lib/libz.so.1", zlib, "", false, ""}};
  Diagnostics diagnostics;
  AddPackageLicences(files, {}, "v", diagnostics, docs.path());
  ASSERT_EQ(files.size(), 2u);  // the project's licence only
  EXPECT_EQ(files[1].name, "share/licenses/ebook/copyright");
  ASSERT_EQ(diagnostics.all().size(), 1u);
  EXPECT_EQ(diagnostics.all()[0].text,
            "the package zlib1g owns files of the runtime but has no copyright file at " +
                docs.path() + "/zlib1g/copyright");
}

// A portable book made here: a small program carrying a runtime section, then an archive.
std::string PortableBook(const TempFolder& folder,
                         const std::vector<std::pair<std::string, std::string>>& files,
                         bool damage_last_piece = false) {
  // The manifest and `pieces` are filled in the same order, one chunk for each file, and a chunk
  // is described by its plain size, its packed size and the hash of the plain content.
  RuntimeManifest manifest;
  std::vector<std::string> pieces;
  for (const auto& [name, content] : files) {
    pieces.push_back(PackChunk(content));
    manifest.files.push_back({name,
                              false,
                              content.size(),
                              {{content.size(), pieces.back().size(), Sha256Hex(content)}}});
  }
  // Done after the manifest has its sizes and hashes, so these still describe the intact piece.
  // One byte in the middle changes and the length stays the same. `files` must not be empty here.
  if (damage_last_piece) pieces.back()[pieces.back().size() / 2] ^= 0x55;
  std::string program;
  // An EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(ReadWholeFile("/bin/true", program));
  // The section is added while the data is still a plain ELF program; the archive record is
  // appended after that and so stays at the end of the file.
  Bytes book(AppendElfSection(program, kRuntimeSectionName,
                              WriteRuntimePack(WriteManifest(manifest), pieces)));
  AppendRecord(book, "INDEX.HTM", "<p>x</p>");
  const std::string path = folder / "portable.book";
  testing_support::WriteFile(path, book);
  return path;
}

constexpr char kFormat[] =
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";

TEST(LicencesCommand, ListsEachCarriedPackageWithItsLicences) {
  TempFolder folder;
  const std::string book = PortableBook(
      folder,
      {{"ebook", "viewer"},
       {"lib/libnss3.so", "nss"},
       {"share/licenses/ebook/copyright", ProjectCopyrightFile()},
       {"share/licenses/libc6/copyright", "This is the Debian prepackaged version.\n"},
       {"share/licenses/libnss3/copyright",
        std::string(kFormat) + "\nFiles: *\nLicense: MPL-2.0\n\nFiles: z/*\nLicense: Zlib\n"}});
  const auto result = RunBuilder({"licences", book});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // Only the entries under share/licenses/ give a line; the viewer and the library do not. The two
  // License fields of libnss3 are joined in the order they appear.
  EXPECT_EQ(result.out, "ebook\tMIT\nlibc6\tsee copyright\nlibnss3\tMPL-2.0, Zlib\n");
  EXPECT_EQ(result.err, "");
}

TEST(LicencesCommand, ALeanBookNamesTheProjectsLicenceAndTheSystemsLibraries) {
  TempFolder folder;
  testing_support::WriteFiles(folder / "book", testing_support::SampleFolder());
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const std::string book = folder / "lean.book";
  ASSERT_EQ(RunBuilder({"build", folder / "book", "-o", book, "--viewer", folder / "viewer"}).code,
            kExitDone);
  const auto result = RunBuilder({"licences", book});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // This book was built without a runtime of its own, so there are no packages to list and a
  // sentence about the reader's system takes their place.
  EXPECT_EQ(result.out, "ebook\tMIT\n" + book +
                            ": a lean book; the libraries it runs on (Qt, Qt WebEngine and the "
                            "rest) are the reader's system's own, under their own licences\n");
}

TEST(LicencesCommand, ADamagedLicenceTextOrNoBookIsAnError) {
  TempFolder folder;
  // The licence text is the only piece and so the damaged one: the command has to unpack it to
  // list it and meets the damage there.
  const std::string damaged = PortableBook(
      folder, {{"share/licenses/libnss3/copyright", std::string(kFormat) + "License: MPL-2.0\n"}},
      true);
  const auto result = RunBuilder({"licences", damaged});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find(damaged + ": error: the book's runtime is damaged"), std::string::npos)
      << result.err;
  const auto missing = RunBuilder({"licences", folder / "absent"});
  EXPECT_EQ(missing.code, kExitBookErrors);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
  // A missing argument is a usage error, with an exit code of its own, unlike a book that cannot
  // be read.
  EXPECT_EQ(RunBuilder({"licences"}).code, kExitUsage);
}

}  // namespace
}  // namespace ebook
