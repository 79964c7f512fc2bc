// The types pages are served with: the desktop's MIME database by name, the content where the name
// says nothing, as a browser takes the same files from disk.
#include "engine/page_content_type.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

TEST(PageContentType, ByNameThenByContent) {
  const QByteArray html = "<!DOCTYPE html>\n<html><body><p>x</p></body></html>";
  struct Case {
    const char* name;
    QByteArray content;
    const char* type;
  } cases[] = {
      {"1.htm", html, "text/html"},
      {"A/PAGE.HTML", html, "text/html"},
      {"BOOK/CH1.XHTML", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
       "application/xhtml+xml"},
      {"DATA.XML", "<?xml version=\"1.0\"?><a/>", "application/xml"},
      {"INC/PAGE.SHTML", "<!--#include virtual=\"head.html\" --><p>x</p>", "text/html"},
      {"INC/PAGE.SHTM", "<p>x</p>", "text/html"},
      {"_static/style.css", "body { margin: 0 }", "text/css"},
      {"_static/line.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"FONTS/A.WOFF2", "wOF2", "font/woff2"},
      {"FONTS/A.WOFF", "wOFF", "font/woff"},
      {"NOTES.TXT", "plain", "text/plain"},
      // A page without an extension, or with one the database does not know, by its content.
      {"CHANGES", html, "text/html"},
      {"WORDS", "just words\n", "text/plain"},
      {"PAGE.UNKNOWNEXT", html, "text/html"},
      {"BLOB", QByteArray("\x00\x01\x02\xFF", 4), "application/octet-stream"},
      // The name wins over the content.
      {"SHOWN.TXT", html, "text/plain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageContentType(QString::fromLatin1(c.name), c.content), c.type) << c.name;
  // Scripts: either name the database gives them, both run.
  const QByteArray script = PageContentType("_static/code.js", "var x = 1;");
  EXPECT_TRUE(script == "application/javascript" || script == "text/javascript") << script.data();
}

}  // namespace
}  // namespace ebook
