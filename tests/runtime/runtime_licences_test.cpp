// The licence names a copyright file gives, and the names of the runtime's licence files.
#include "runtime/runtime_licences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/os_files.h"
#include "runtime_test_pack.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

// Ends its line, so a case that adds "\n" right after it closes the first paragraph with a blank
// line.
constexpr char kFormat[] =
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";

TEST(LicenceNames, AreEveryLicenceFieldsNamesOnceOrSeeCopyright) {
  const struct {
    const char* what;
    std::string copyright;
    const char* names;
  } cases[] = {
      {"one field per paragraph, repeated names once",
       std::string(kFormat) +
           "Upstream-Name: nss\n\nFiles: *\nCopyright: 1994 Netscape\nLicense: MPL-2.0\n\n"
           "Files: lib/zlib/*\nLicense: Zlib\n\nFiles: x/*\nLicense: MPL-2.0\n",
       "MPL-2.0, Zlib"},
      {"expressions are cut at or, and and commas; an exception stays with its licence",
       std::string(kFormat) + "\nFiles: *\nLicense: LGPL-3 or GPL-2\n\nFiles: a\n"
                              "License: MPL-1.1 or GPL-2 or LGPL-2.1, and BSD-3-clause\n\n"
                              "Files: b\nLicense: GPL-3 with Qt-1.0 exception\n",
       "LGPL-3, GPL-2, MPL-1.1, LGPL-2.1, BSD-3-clause, GPL-3 with Qt-1.0 exception"},
      {"a stand-alone licence paragraph's text is not taken for names",
       std::string(kFormat) + "\nFiles: *\nLicense: MIT\n\nLicense: MIT\n Permission is hereby "
                              "granted, License: not a field\n .\n THE SOFTWARE IS PROVIDED\n",
       "MIT"},
      {"field names in any case, blanks and CR around the value",
       "format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\r\n\r\n"
       "files: *\r\nlicense:   ISC  \r\n",
       "ISC"},
      {"the old field name of the format",
       "Format-Specification: http://svn.debian.org/wsvn/dep/web/deps/dep5.mdwn?op=file\n\n"
       "Files: *\nLicense: GPL-2+\n",
       "GPL-2+"},
      {"free form",
       "This is the Debian prepackaged version of the GNU C Library.\n"
       "License: LGPL-2.1\n",
       "see copyright"},
      {"the format line not first",
       "Upstream-Name: x\nFormat: https://www.debian.org/doc/\n"
       "License: MIT\n",
       "see copyright"},
      {"the format without a licence field", std::string(kFormat) + "\nFiles: *\n",
       "see copyright"},
      {"empty", "", "see copyright"},
      {"a field name alone at the end", std::string(kFormat) + "License:", "see copyright"},
  };
  for (const auto& c : cases) EXPECT_EQ(LicenceNames(c.copyright), c.names) << c.what;
}

TEST(LicenceFiles, AreNamedByTheirPackage) {
  // The two functions are inverses: one makes the path from the package name and the other gets
  // the name back.
  EXPECT_EQ(LicenceFileNameOf("libnss3"), "share/licenses/libnss3/copyright");
  EXPECT_EQ(LicencePackageOf("share/licenses/libnss3/copyright"), "libnss3");
  EXPECT_EQ(LicencePackageOf("share/licenses/libqt6webenginecore6-bin/copyright"),
            "libqt6webenginecore6-bin");
  for (const char* name :
       {"share/licenses/copyright", "share/licenses//copyright", "share/licenses/a/b/copyright",
        "share/licenses/a/copyright.txt", "share/licenses/a/xcopyright", "lib/libnss3.so",
        "share/licensesx/a/copyright", "share/licenses/a/"})
    EXPECT_FALSE(LicencePackageOf(name)) << name;
}

TEST(ProjectLicence, IsTheMitLicenceInTheMachineReadableForm) {
  const std::string_view text = ProjectLicenceText();
  EXPECT_EQ(text.substr(0, 11), "MIT License");
  const std::string file = ProjectCopyrightFile();
  // Reads the generated file with the same parser that reads the packages' files, so the project
  // appears in the report in the same way as they do.
  EXPECT_EQ(LicenceNames(file), "MIT");
  EXPECT_NE(file.find("\nCopyright: 2026 The ebook developers\n"), std::string::npos) << file;
  // The licence's text follows its field, every line indented, blank lines as " .".
  EXPECT_NE(file.find("\nLicense: MIT\n MIT License\n .\n Copyright (c)"), std::string::npos)
      << file;
  // Looks from the licence field onward. An empty line there would end the paragraph and cut the
  // rest of the text off from its field, which is why blank lines are written as " .".
  EXPECT_EQ(file.find("\n\n", file.find("License: MIT")), std::string::npos) << file;
}

TEST(LicencesReport, ListsTheRuntimesPackagesThenTheirTexts) {
  testing_support::ScratchFolder runtime;
  const std::string licences = runtime.path() + "/share/licenses";
  fs::create_directories(licences + "/libnss3");
  fs::create_directories(licences + "/ebook");
  fs::create_directories(licences + "/empty-folder");
  // Written without a line end on purpose: the report expected below has one after this text, so
  // the report must add it.
  ASSERT_TRUE(WriteWholeFile(licences + "/libnss3/copyright",
                             std::string(kFormat) + "\nFiles: *\nLicense: MPL-2.0"));
  ASSERT_TRUE(WriteWholeFile(licences + "/ebook/copyright", ProjectCopyrightFile()));
  // The packages are sorted by name, ebook before libnss3 although it was created second. First
  // comes one line for each package, then an empty line, then each full text under its heading.
  EXPECT_EQ(LicencesReport(runtime.path()), "ebook: MIT\nlibnss3: MPL-2.0\n\n==== ebook ====\n" +
                                                ProjectCopyrightFile() + "\n==== libnss3 ====\n" +
                                                kFormat + "\nFiles: *\nLicense: MPL-2.0\n");
}

TEST(LicencesReport, WithoutARuntimeIsTheProjectsLicenceAndTheSystemsLibraries) {
  testing_support::ScratchFolder installed;
  fs::create_directories(installed.path() + "/share/licenses");  // and none in it
  // An empty licences folder and a runtime folder that does not exist must give the same kind of
  // report, without an error.
  for (const std::string& folder : {installed.path(), installed.path() + "/absent"}) {
    const std::string report = LicencesReport(folder);
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // report begins with the text.
    EXPECT_EQ(report.rfind("ebook: MIT\nThe libraries this viewer runs on (Qt, Qt WebEngine and "
                           "the rest) are this system's own",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find(std::string(ProjectLicenceText())), std::string::npos);
  }
}

}  // namespace
}  // namespace ebook
