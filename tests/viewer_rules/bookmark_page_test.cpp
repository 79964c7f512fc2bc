#include "viewer/rules/bookmark_page.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

TEST(BookmarkPage, AddressesOnScreenAreStoredAsTheBookNamesThePage) {
  struct Case {
    const char* address;
    const char* stored;  // nullptr: nothing is stored
  } cases[] = {
      {"http://ebook/2.htm", "http://ebook/2.htm"},
      {"HTTP://EBOOK/library/os.html#os.path?x", "http://ebook/library/os.html#os.path?x"},
      // The protocol's escapes stay for the protocol to read.
      {"http://ebook/A%20ACTION.HTM", "http://ebook/A%20ACTION.HTM"},
      // A file of this run's page folder, its query and anchor kept, the file address's escapes
      // undone.
      {"file:///tmp/TMP12-345/INDEX.HTM", "http://ebook/INDEX.HTM"},
      {"file:///tmp/TMP1-2/STD/VEC/STRUCT.VEC.HTML#method.push",
       "http://ebook/STD/VEC/STRUCT.VEC.HTML#method.push"},
      {"file:///home/r/tmp/TMP7-8/SEARCH.HTML?q=word", "http://ebook/SEARCH.HTML?q=word"},
      {"file:///tmp/TMP1-2/A%20ACTION.HTM", "http://ebook/A ACTION.HTM"},
      {"file:///tmp/TMP1-2/CAF%C3%A9.HTM", "http://ebook/CAF\xC3\xA9.HTM"},
      // An escaped "#" or "?" belongs to the name: it begins no anchor, query or command.
      {"file:///tmp/TMP1-2/A%23DO%23EXIT%23.HTM%3Fx", "http://ebook/A%23DO%23EXIT%23.HTM%3Fx"},
      {"file:///tmp/TMP1-2/100%25.HTM", "http://ebook/100%.HTM"},
      // A folder named like a page folder further down is a folder of the book.
      {"file:///tmp/TMP1-2/TMP3-4/X.HTM", "http://ebook/TMP3-4/X.HTM"},
      // No page folder, or no page in it.
      {"file:///tmp/TMP-2/X.HTM", nullptr},
      {"file:///tmp/TMPa-2/X.HTM", nullptr},
      {"file:///tmp/TMP1-2", nullptr},
      {"file:///tmp/TMP1-2/", nullptr},
      {"file:///tmp/x.htm#/TMP1-2/X.HTM", nullptr},
      {"http://ebook/", nullptr},
      {"https://www.python.org/", nullptr},
      {"ebook-own-page://ebook/tmp/TMP1-2/X.HTM", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> stored = StoredBookmarkOf(c.address);
    if (c.stored == nullptr) {
      EXPECT_FALSE(stored) << c.address << " -> " << stored.value_or("");
    } else {
      EXPECT_EQ(stored, std::optional<std::string>(c.stored)) << c.address;
    }
  }
}

TEST(BookmarkPage, EveryStoredFormOpensInThisRunsDelivery) {
  struct Case {
    const char* base_url;
    const char* stored;
    const char* opened;
  } cases[] = {
      {"http://ebook/", "http://ebook/2.htm#top", "http://ebook/2.htm#top"},
      {"/tmp/TMP5-6/", "http://ebook/2.htm#top", "/tmp/TMP5-6/2.htm#top"},
      // An earlier run's folder, as viewers before stored it.
      {"/tmp/TMP5-6/", "file:///tmp/TMP1-2/INDEX.HTM", "/tmp/TMP5-6/INDEX.HTM"},
      {"http://ebook/", "file:///tmp/TMP1-2/LIB/OS.HTML#os.path",
       "http://ebook/LIB/OS.HTML#os.path"},
      // Text that is no page address is left to the browser as it stands.
      {"/tmp/TMP5-6/", "https://example.com/", "https://example.com/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BookmarkAddressIn(c.base_url, c.stored), c.opened) << c.stored;
}

}  // namespace
}  // namespace ebook
