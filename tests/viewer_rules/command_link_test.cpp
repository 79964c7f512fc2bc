#include "viewer/rules/command_link.h"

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

}  // namespace
}  // namespace ebook
