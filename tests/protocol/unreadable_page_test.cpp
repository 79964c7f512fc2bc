#include "protocol/unreadable_page.h"

#include <gtest/gtest.h>

#include <string>

namespace ebook {
namespace {

// The page shows the address's name and the book's first page, both outside input: neither may
// become markup, an attribute or a script.
TEST(UnreadablePage, EverythingFromTheBookIsEscaped) {
  const std::string html = UnreadablePageHtml("<script>alert(1)</script>\"'&\n.HTM",
                                              "its data cannot be inflated (data error)",
                                              "http://ebook/a\" onmouseover=\"x");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("<code>&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;\\x0A.HTM</code>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("cannot be shown: its data cannot be inflated (data error).</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"http://ebook/a&quot; onmouseover=&quot;x\">"), std::string::npos)
      << html;
}

TEST(UnreadablePage, NoLinkWithoutAFirstPage) {
  EXPECT_EQ(UnreadablePageHtml("1.HTM", "why", "").find("<a "), std::string::npos);
}

}  // namespace
}  // namespace ebook
