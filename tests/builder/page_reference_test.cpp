// The builder reads a reference to a page as the viewer does: the anchor is never part of the
// name, escapes are undone, and a name with a query is looked up with it first, then without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder_test_support.h"
#include "ebook-build/book_checks.h"
#include "ebook-build/command_line.h"
#include "ebook-build/page_links.h"

namespace ebook {
namespace {

struct Lookup {
  std::string target;
  std::vector<std::string> names;  // in the order the viewer asks for them
};

void PrintTo(const Lookup& c, std::ostream* os) {
  *os << c.target;
}

class LinkLookups : public testing::TestWithParam<Lookup> {};

TEST_P(LinkLookups, AskForTheNamesTheViewerAsksFor) {
  const ResolvedLink resolved = ResolvePageLink("DOCS/PAGE.HTM", GetParam().target);
  ASSERT_EQ(resolved.kind, LinkKind::kRecord);
  EXPECT_EQ(resolved.lookup_names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLookups,
    testing::Values(Lookup{"style.css?v=2.1", {"DOCS/STYLE.CSS?V=2.1", "DOCS/STYLE.CSS"}},
                    Lookup{"glossary.html#term-x", {"DOCS/GLOSSARY.HTML"}},
                    Lookup{"search.html?q=caf%C3%A9#results",
                           {"DOCS/SEARCH.HTML?Q=CAF\xC3\xA9", "DOCS/SEARCH.HTML"}},
                    // A "?" inside the anchor is the anchor's.
                    Lookup{"a.htm#part?x=1", {"DOCS/A.HTM"}},
                    Lookup{"caf%C3%A9.htm", {"DOCS/CAF\xC3\xA9.HTM"}},
                    Lookup{"caf%c3%a9.htm", {"DOCS/CAF\xC3\xA9.HTM"}},
                    Lookup{"my%20page.htm", {"DOCS/MY PAGE.HTM"}},
                    // Escaped, "?" and "#" belong to the name.
                    Lookup{"what%3F.htm", {"DOCS/WHAT?.HTM"}}, Lookup{"c%23.htm", {"DOCS/C#.HTM"}},
                    Lookup{"%2E%2E/index.htm", {"INDEX.HTM"}},
                    // A "%" without two hexadecimal digits stays as it is.
                    Lookup{"50%.htm", {"DOCS/50%.HTM"}}, Lookup{"a%2.htm", {"DOCS/A%2.HTM"}},
                    Lookup{"http://ebook/Top.htm?x#y", {"TOP.HTM?X", "TOP.HTM"}}));

TEST(TopReferences, OnlyThePagePartCounts) {
  const PageNames pages{"GUIDE/READING.HTM", "CAF\xC3\xA9.HTM", "SEARCH.HTML?Q=WORD"};
  EXPECT_TRUE(NamesPage(pages, "guide/reading.htm#part-2"));
  EXPECT_TRUE(NamesPage(pages, "guide/Reading.htm?print=1#top"));
  EXPECT_TRUE(NamesPage(pages, "caf%C3%A9.htm"));
  EXPECT_TRUE(NamesPage(pages, "search.html?q=word")) << "the record of the name with its query";
  EXPECT_FALSE(NamesPage(pages, "search.html?q=other")) << "neither with its query nor without";
  EXPECT_FALSE(NamesPage(pages, "guide/reading.htm%23part")) << "an escaped # is part of the name";
  EXPECT_FALSE(NamesPage(pages, "#part"));
}

// A book whose outline, home and pages link with anchors, queries and escapes builds without a
// message, and verify agrees with the build.
TEST(TopReferences, AnchoredOutlineAndHomeBuildAndVerifyClean) {
  testing_support::TempFolder folder;
  testing_support::FolderFiles files = testing_support::SampleFolder();
  files["book.ini"] =
      "[cSettings]\r\nDATA=1111111111000000000000000000201110\r\nhome=index.htm#welcome\r\n"
      "[PFiles]\r\nUseTOC=1\r\n";
  files["toc.txt"] =
      "Welcome | index.htm#welcome\nGuide | guide/reading.htm?print=1\n"
      "  Part two | guide/Reading.htm#part-2\n  Caf\xC3\xA9 | caf%C3%A9.htm#menu\n";
  files["caf\xC3\xA9.htm"] = "<a href=\"index.htm#welcome\">back</a><p id=menu>";
  files["index.htm"] = "<h1 id=welcome>Welcome</h1>";
  files["guide/Reading.htm"] = "<a name=\"part-2\"></a><a href=\"../index.htm#top\">home</a>";
  testing_support::WriteFiles(folder / "book", files);
  testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);

  const auto built = testing_support::RunBuilder(
      {"build", folder / "book", "-o", folder / "b", "--viewer", folder / "viewer"});
  EXPECT_EQ(built.code, kExitDone);
  EXPECT_EQ(built.err, "");
  const auto verified = testing_support::RunBuilder({"verify", folder / "b"});
  EXPECT_EQ(verified.code, kExitDone);
  EXPECT_EQ(verified.err, "");
}

}  // namespace
}  // namespace ebook
