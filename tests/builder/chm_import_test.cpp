// import of compiled HTML help, made here with Free Pascal's chmcmd, and of damaged help files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "ebook-build/import/chm_import.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"
#include "units/archive_image.h"

namespace ebook {
namespace {

using testing_support::BuiltContents;
using testing_support::RunBuilder;
using testing_support::TempFolder;

// The help project: a default topic, a contents sitemap with nesting, an anchor and a heading,
// an index, and links in the help file's own form.
const testing_support::FolderFiles kProject = {
    {"help.hhp",
     "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=help.chm\r\nContents "
     "file=toc.hhc\r\nIndex file=index.hhk\r\nDefault topic=start.htm\r\nDisplay compile "
     "progress=No\r\nLanguage=0x409 English (United States)\r\nTitle=Help & Test\r\n\r\n[FILES]\r\n"
     "start.htm\r\nintro.htm\r\nsub/page.htm\r\n"},
    {"toc.hhc",
     "<HTML><BODY><UL>\r\n<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
     "value=\"Intro\"><param name=\"Local\" value=\"intro.htm\"></OBJECT>\r\n<UL>\r\n<LI><OBJECT "
     "type=\"text/sitemap\"><param name=\"Name\" value=\"Page &amp; more\"><param name=\"Local\" "
     "value=\"sub/page.htm#a\"></OBJECT>\r\n</UL>\r\n<LI><OBJECT type=\"text/sitemap\"><param "
     "name=\"Name\" value=\"Heading\"></OBJECT>\r\n</UL></BODY></HTML>\r\n"},
    {"index.hhk",
     "<HTML><BODY><UL>\r\n<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
     "value=\"apple\"><param name=\"Local\" value=\"sub/page.htm\"></OBJECT>\r\n</UL></BODY>"
     "</HTML>\r\n"},
    {"start.htm", "<html><head><title>Start</title></head><body>start</body></html>"},
    {"intro.htm",
     "<html><head><title>Intro</title></head><body><a "
     "href=\"ms-its:help.chm::/sub/page.htm\">p</a><a href=\"other.chm::/x.htm\">x</a></body>"
     "</html>"},
    {"sub/page.htm",
     "<html><head><title>Page</title></head><body><a name=\"a\"></a><a "
     "href=\"mk:@MSITStore:help.chm::/intro.htm\">i</a></body></html>"},
};

// The help file compiled from kProject in `folder`.
std::string CompileHelp(const TempFolder& folder) {
  // Runs the external compiler on a freshly written project and returns the path of its output.
  testing_support::WriteFiles(folder / "project", kProject);
  // The compiler starts inside the project folder because help.hhp names its input and output
  // files relatively. EBOOK_CHMCMD has to expand to a string literal, since it is joined to the
  // literals beside it.
  const std::string command =
      "cd '" + folder / "project" + "' && " EBOOK_CHMCMD " help.hhp >/dev/null 2>&1";
  // A fatal assertion is not possible in a function that returns a value, so a failed compilation
  // is recorded with its command and the path is returned all the same.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return folder / "project/help.chm";
}

TEST(ChmImport, SitemapGivesTheTreeSystemFileTheTitleAndFirstPage) {
  TempFolder folder;
  const std::string help = CompileHelp(folder);
  const auto imported = RunBuilder({"import", help, "-o", folder / "book"});
  // Fatal, because the build below needs the imported folder.
  ASSERT_EQ(imported.code, kExitDone) << imported.err;
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
  const auto built = RunBuilder(
      {"build", folder / "book", "-o", folder / "help.book", "--viewer", folder / "viewer"});
  ASSERT_EQ(built.code, kExitDone) << built.err;
  // Warnings may appear here; only the word "error" is ruled out.
  EXPECT_EQ(built.err.find("error"), std::string::npos) << built.err;

  // Title and home are read back from the written book.ini and must match the Title and Default
  // topic lines of help.hhp.
  const DevoSettingsValues settings =
      ReadDevoSettings(SettingsText(testing_support::ReadFile(folder / "book/book.ini")));
  EXPECT_EQ(settings.title, "Help & Test");
  EXPECT_EQ(settings.home, "start.htm");
  // The entity in "Page &amp; more" is decoded and the anchor #a survives. Heading has no Local
  // parameter, so its page is empty. The last entry is not in toc.hhc: it leads to the page made
  // from the keyword index.
  EXPECT_EQ(BuiltContents(folder / "help.book"),
            (std::vector<std::string>{"0 Intro | intro.htm", "1 Page & more | sub/page.htm#a",
                                      "0 Heading | ", "0 Index | help-index.html"}));
  // A link into this help file becomes a relative one, while the link to other.chm keeps its text.
  EXPECT_EQ(testing_support::ReadFile(folder / "book/intro.htm"),
            "<html><head><title>Intro</title></head><body><a href=\"sub/page.htm\">p</a><a "
            "href=\"other.chm::/x.htm\">x</a></body></html>");
  // The page lies in sub, so its link to a page at the top has to climb one level.
  EXPECT_NE(testing_support::ReadFile(folder / "book/sub/page.htm").find("href=\"../intro.htm\""),
            std::string::npos);
  EXPECT_NE(testing_support::ReadFile(folder / "book/help-index.html")
                .find("<a href=\"sub/page.htm\">apple</a>"),
            std::string::npos);
}

// Help files whose directory does not hold together are refused before chmlib reads them.
TEST(ChmImport, DamagedHeadersAndDirectoriesAreNamed) {
  TempFolder folder;
  const Bytes good = testing_support::ReadFile(CompileHelp(folder));
  // The undamaged file must pass first; otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_FALSE(ChmHeaderProblem(good).has_value());
  // Returns a copy of the good file with four bytes at `at` replaced, low byte first: 0x7FFFFFFF
  // is stored as FF FF FF 7F. The good file itself is never changed, so the cases do not add up.
  const auto patched = [&good](size_t at, uint32_t value) {
    Bytes bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // Takes the low two bytes of the field at 0x48 as the directory's offset, which is enough while
  // it lies below 65536. Bytes 60 and 00, for example, would give 0x60.
  const uint64_t directory = static_cast<unsigned char>(good[0x48]) |
                             static_cast<unsigned>(static_cast<unsigned char>(good[0x49])) << 8;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* said;
  };
  // The cuts leave 64 bytes of the file, or 128 bytes of its directory. The chunk case claims
  // 100000 chunks of 4096 bytes, about 410 million bytes, far more than this small project's
  // directory has. The last case wipes the four bytes that open the directory header.
  const Case cases[] = {
      {"cut inside the header", good.substr(0, 0x40), "shorter than its header"},
      {"cut inside the directory", good.substr(0, directory + 0x80), "reaches past the file's end"},
      {"directory length past the end", patched(0x50, 0x7FFFFFFF), "reaches past the file's end"},
      {"more chunks than the directory holds", patched(directory + 0x2C, 100000),
       "chunks of 4096 bytes do not fit"},
      {"no directory header", patched(directory, 0), "the directory header is missing"},
  };
  for (const Case& each : cases) {
    const auto problem = ChmHeaderProblem(each.bytes);
    // Fatal, since the next line dereferences the optional.
    ASSERT_TRUE(problem.has_value()) << each.what;
    EXPECT_NE(problem->find(each.said), std::string::npos) << each.what << ": " << *problem;
    testing_support::WriteFile(folder / "bad.chm", each.bytes);
    // The same bytes go through the command line too, which must report them as an error in the
    // input and not as a usage mistake.
    const auto result = RunBuilder({"import", folder / "bad.chm", "-o", folder / "out"});
    EXPECT_EQ(result.code, kExitBookErrors) << each.what;
    EXPECT_NE(result.err.find("a damaged compiled HTML help file"), std::string::npos)
        << each.what << ": " << result.err;
  }
}

TEST(ChmImport, HelpLinksBecomeRelative) {
  // The prefix is matched in either case, the quote character is kept, and a full Windows path
  // before "::" is dropped along with the file name. Without "::" there is no page to point at, so
  // the last link stays as it is. Targets are written from the top folder down: even b.htm in the
  // page's own folder becomes ../a/b.htm.
  const std::pair<const char*, const char*> cases[] = {
      {"<a href=\"ms-its:x.chm::/a/b.htm#t\">", "<a href=\"../a/b.htm#t\">"},
      {"<a href='MS-ITS:X.CHM::/b.htm'>", "<a href='../b.htm'>"},
      {"<img src=\"mk:@MSITStore:c:\\h\\x.chm::/p.png\">", "<img src=\"../p.png\">"},
      {"<a href=\"ms-its:other.chm\">", "<a href=\"ms-its:other.chm\">"},
  };
  for (const auto& [html, relative] : cases) {
    EXPECT_EQ(RelativeHelpLinks(html, "a/page.htm"), relative) << html;
  }
}

}  // namespace
}  // namespace ebook
