#include "viewer/rules/outside_link.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

TEST(OutsideLink, WebAndMailAddressesOutsideTheBookOpenOnTheDesktop) {
  struct Case {
    const char* address;
    bool desktop;
  } cases[] = {
      {"https://www.python.org/", true},
      {"HTTP://example.com/a#b", true},
      {"mailto:author@example.com?subject=Book", true},
      {"MailTo:x@y", true},
      {"http://ebookx/1.htm", true},
      {"http://ebook.example/", true},
      // The book's own pages, in any letter case, and everything that is no web or mail address.
      {"http://ebook/1.htm", false},
      {"HTTP://EBOOK/glossary.html#term", false},
      {"http://ebook", true},
      {"file:///tmp/TMP1-2/1.HTM", false},
      {"ftp://example.com/", false},
      {"javascript:void(0)", false},
      {"about:blank", false},
      {"glossary.html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OpensOnTheDesktop(c.address), c.desktop) << c.address;
}

}  // namespace
}  // namespace ebook
