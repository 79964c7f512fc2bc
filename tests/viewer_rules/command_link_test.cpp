#include "viewer/rules/command_link.h"
#include "viewer/rules/command_origin.h"

#include <gtest/gtest.h>

#include <vector>

namespace ebook {
namespace {

TEST(ParseCommandLink, Table) {
  struct Case {
    const char* url;
    PageCommand command;
    const char* word;
    const char* argument;
  };
  const std::vector<Case> cases = {
      {"http://ebook/1.htm#DO#SHOW#Hello%20World", PageCommand::kShow, "SHOW#", "HELLO WORLD"},
      {"#do#show#hi", PageCommand::kShow, "SHOW#", "HI"},
      {"x#Do#oPeN#$drv$%5CDocs%5Ca%20b.pdf", PageCommand::kOpen, "OPEN#", "$DRV$\\DOCS\\A B.PDF"},
      {"#DO#EXIT#", PageCommand::kExit, "EXIT#", ""},
      {"#DO#FIND#", PageCommand::kFind, "FIND#", ""},
      {"#DO#TOC1#", PageCommand::kToc, "TOC1#", ""},
      {"#DO#PRIN#", PageCommand::kPrint, "PRIN#", ""},
      {"#DO#EXIT", PageCommand::kUnknown, "EXIT", ""},  // cut short: still cancelled
      {"#DO#BOGUS#x", PageCommand::kUnknown, "BOGUS", "#X"},
      {"#DO#", PageCommand::kUnknown, "", ""},
      // Only the exact upper-case "%5C" is a backslash, and it is replaced before "%20".
      {"#DO#SHOW#a%5cb%255C", PageCommand::kShow, "SHOW#", "A%5CB%255C"},
      {"#DO#SHOW#%5C20", PageCommand::kShow, "SHOW#", "\\20"},
      // The first marker counts; what stands before it is ignored.
      {"page.htm#DO#SHOW#one#DO#EXIT#", PageCommand::kShow, "SHOW#", "ONE#DO#EXIT#"},
      {"\xE9#DO#SHOW#\xE9t\xE9", PageCommand::kShow, "SHOW#", "\xE9T\xE9"},
  };
  for (const Case& c : cases) {
    const auto link = ParseCommandLink(c.url);
    ASSERT_TRUE(link.has_value()) << c.url;
    EXPECT_EQ(link->command, c.command) << c.url;
    EXPECT_EQ(link->word, c.word) << c.url;
    EXPECT_EQ(link->argument, c.argument) << c.url;
  }
}

TEST(ParseCommandLink, OrdinaryLinksAreNotCommands) {
  for (const char* url :
       {"http://ebook/2.htm", "#top", "http://ebook/DO.HTM#DO", "#D0#SHOW#x", ""}) {
    EXPECT_FALSE(ParseCommandLink(url).has_value()) << url;
  }
}

TEST(WithoutCommand, CutsAtTheFirstMarkerInAnyCase) {
  EXPECT_EQ(WithoutCommand("http://ebook/2.htm#dO#SHOW#a#DO#b"), "http://ebook/2.htm");
  EXPECT_EQ(WithoutCommand("#DO#EXIT#"), "");
  EXPECT_EQ(WithoutCommand("http://ebook/2.htm#top"), "http://ebook/2.htm#top");
}

TEST(MayRunCommand, OnlyTheBookAndItsOwnPagesRunCommands) {
  using S = AddressSource;
  struct Case {
    CommandOrigin origin;
    bool runs;
  } cases[] = {
      {{S::kBook, false, false, false}, true},  // the contents, home: the book's own data
      {{S::kPage, true, true, true}, true},
      {{S::kPage, false, true, true}, false},    // a frame from outside
      {{S::kPage, true, false, true}, false},    // a book page framed by an outside page
      {{S::kPage, true, true, false}, false},    // a book page holding an outside frame
      {{S::kOutside, true, true, true}, false},  // the command line, the bookmark store
      {{S::kEngine, true, true, true}, false},   // redirects, history steps, reloads
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayRunCommand(c.origin), c.runs)
        << static_cast<int>(c.origin.source) << c.origin.document_is_book_page
        << c.origin.page_is_book_page << c.origin.frames_are_book_pages;
  }
}

}  // namespace
}  // namespace ebook
