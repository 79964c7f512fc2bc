// Addresses between their http://ebook/ form and the engine's internal scheme, and reply types.
#include <gtest/gtest.h>

#include "engine/internet_session.h"
#include "engine/page_address.h"
#include "protocol/te_protocol.h"

namespace ebook {
namespace {

TEST(PageAddress, OnlyNonAsciiEscapesAreUndone) {
  struct Case {
    const char* encoded;
    const char* expected;
  } cases[] = {
      {"http://ebook/%C3%9Cber.htm",
       "http://ebook/\xC3\x9C"
       "ber.htm"},
      {"http://ebook/a%20b%5Cc.htm", "http://ebook/a%20b%5Cc.htm"},
      {"http://ebook/%e2%82%ac", "http://ebook/\xE2\x82\xAC"},  // lower-case hex digits too
      {"http://ebook/%7F%80", "http://ebook/%7F\x80"},
      {"http://ebook/%C3", "http://ebook/\xC3"},
      {"http://ebook/%C", "http://ebook/%C"},  // cut short: kept
      {"http://ebook/%G0%", "http://ebook/%G0%"},
      {"100%", "100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(UndoNonAsciiEscapes(c.encoded), c.expected) << c.encoded;
}

TEST(PageAddress, BookPagesGoThroughTheInternalSchemeAndComeBack) {
  const QUrl page(QString::fromUtf8("http://ebook/a Über%5C.htm?x=1"));
  EXPECT_TRUE(IsBookPageUrl(page));
  const QUrl engine = EngineFormOf(page);
  EXPECT_EQ(engine.scheme(), QLatin1String(kPageScheme));
  EXPECT_EQ(engine.host(), QLatin1String("ebook"));
  EXPECT_EQ(BookPageAddress(engine),
            "http://ebook/a%20\xC3\x9C"
            "ber%5C.htm?x=1");
  EXPECT_EQ(ReportedAddress(engine), QString::fromUtf8("http://ebook/a%20Über%5C.htm?x=1"));

  // Other addresses are not claimed and pass unchanged.
  for (const char* other : {"http://ebook", "http://ebooks/1.htm", "https://ebook/1.htm",
                            "http://example.org/ebook/", "file:///tmp/1.htm"}) {
    const QUrl url(QString::fromLatin1(other));
    EXPECT_FALSE(IsBookPageUrl(url)) << other;
    EXPECT_EQ(EngineFormOf(url), url) << other;
    EXPECT_EQ(ReportedAddress(url), url.toString()) << other;
  }
  EXPECT_TRUE(ReportedAddress(QUrl()).isEmpty());
}

// Undoing escapes can leave bytes that are no UTF-8; the address then carries what the engine's
// text would have made of them, the same bytes the page protocol and its failure page look up.
TEST(PageAddress, BytesThatAreNoUtf8AreReplacedAsQtDecodesThem) {
  struct Case {
    const char* engine;
    const char* expected;
  } cases[] = {
      {"ebook-page://ebook/%C3%9Cber.htm",
       "http://ebook/\xC3\x9C"
       "ber.htm"},
      {"ebook-page://ebook/%FF.htm", "http://ebook/\xEF\xBF\xBD.htm"},
      {"ebook-page://ebook/a%C3", "http://ebook/a\xEF\xBF\xBD"},
      {"ebook-page://ebook/%C0%AF", "http://ebook/\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"ebook-page://ebook/%ED%A0%80x", "http://ebook/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"ebook-page://ebook/%F4%90%80%80",
       "http://ebook/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const QUrl engine = QUrl::fromEncoded(c.engine);
    const std::string address = BookPageAddress(engine);
    EXPECT_EQ(address, c.expected) << c.engine;
    // What the address became on its way through UTF-16 before it was carried as bytes.
    const QString text = QString::fromUtf8(QByteArray::fromStdString(address));
    EXPECT_EQ(Utf16ToBytes(text.toStdU16String()), address) << c.engine;
    EXPECT_EQ(ReportedAddress(engine), text) << c.engine;
  }
}

TEST(UserAgent, WordGoesInsideThePlatformBrackets) {
  EXPECT_EQ(UserAgentWith("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36", "eDevo"),
            "Mozilla/5.0 (X11; Linux x86_64; eDevo) AppleWebKit/537.36");
  EXPECT_EQ(UserAgentWith("Plain/1.0", "eDevo"), "Plain/1.0 (eDevo)");
}

}  // namespace
}  // namespace ebook
