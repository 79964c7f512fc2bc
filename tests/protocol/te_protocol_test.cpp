/*
 * Runs page requests through TeProtocol against a small book archive placed in the global
 * ExeImage(), and checks the result codes, the reports to the sink and the bytes read. The fixture
 * sets that archive before each of its tests and empties it afterwards, so a test may put in an
 * archive of its own. A request goes through Start with a RecordingSink, then Read until S_FALSE,
 * then Terminate. The tests without the fixture need no book: they check how addresses become
 * record names, the fixed answers of the other operations, the factory and the UTF-16 conversion.
 */
#include "protocol/te_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/archive_writer.h"
#include "units/exe_image.h"

namespace ebook {
namespace {

// Keeps the reports in call order, so a test can check their values and also that there were no
// others.
struct RecordingSink : IInternetProtocolSink {
  struct Data {
    uint32_t flags, progress, progress_max;
  };
  std::vector<Data> data;
  std::vector<HRESULT> results;
  std::vector<std::string> texts;
  void ReportData(uint32_t flags, uint32_t progress, uint32_t progress_max) override {
    data.push_back({flags, progress, progress_max});
  }
  void ReportResult(HRESULT result, uint32_t, const char* text) override {
    results.push_back(result);
    // A std::string cannot be made from a null pointer, so a result without text is skipped and
    // `texts` may be shorter than `results`.
    if (text != nullptr) texts.push_back(text);
  }
};

class TeProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    Bytes archive;
    AppendRecord(archive, "1.HTM", "<p>one</p>");
    AppendRecord(archive, "MY PAGE.HTM", "blank name");
    AppendRecord(archive, "IMG/A.PNG", "picture");
    AppendRecord(archive, "TEN.TXT", "0123456789");
    // The bytes go in as they are, so the record is found by its name but its data cannot be
    // inflated.
    AppendRawRecord(archive, "BROKEN.HTM", "not a zlib stream");
    AppendRecord(archive, "STYLE.CSS", "plain style");
    // This name contains a query: style.css?v=2 gets this record, while ?v=3 matches none and
    // falls back to STYLE.CSS.
    AppendRecord(archive, "STYLE.CSS?V=2", "style of version 2");
    AppendRecord(archive, "EMPTY.HTM", "");
    ExeImage() = ArchiveImage(archive, 0);
  }
  void TearDown() override { ExeImage() = ArchiveImage(); }

  // Start and read the whole page in pieces of `piece` bytes.
  static std::string Fetch(const std::u16string& url, HRESULT* start_result = nullptr,
                           uint32_t piece = 3) {
    TeProtocol protocol;
    auto sink = std::make_shared<RecordingSink>();
    const HRESULT started = protocol.Start(url, sink);
    if (start_result) *start_result = started;
    // Any result but S_OK gives this marker, so a missing or corrupt page looks like a foreign
    // address here; start_result tells them apart.
    if (started != S_OK) return "<declined>";
    std::string page;
    std::vector<char> buffer(piece);
    // The bound turns a Read that never returns S_FALSE into a wrong page instead of an endless
    // loop. In pieces of 3, the 10 bytes of "<p>one</p>" arrive as 3, 3, 3 and 1.
    for (int guard = 0; guard < 1000; ++guard) {
      uint32_t read = 0;
      const HRESULT rc = protocol.Read(buffer.data(), piece, &read);
      // The bytes are taken before the result is looked at, because the read that returns S_FALSE
      // can still deliver the last ones.
      page.append(buffer.data(), read);
      if (rc == S_FALSE) break;
    }
    protocol.Terminate();
    return page;
  }
};

TEST_F(TeProtocolTest, ServesClaimedUrlsAndDeclinesOthers) {
  struct Case {
    std::u16string url;
    std::string page;
  };
  const std::vector<Case> cases = {
      {u"http://ebook/1.htm", "<p>one</p>"},
      {u"HTTP://ebook/1.HTM", "<p>one</p>"},
      {u"http://ebook/MY%20PAGE.HTM", "blank name"},
      {u"http://ebook/my page.htm", "blank name"},
      {u"http://ebook/img/a.png", "picture"},
      {u"http://ebook/empty.htm", ""},
      // The anchor is never part of the name; a query is, when the book holds such a record.
      {u"http://ebook/1.htm#part-2", "<p>one</p>"},
      {u"http://ebook/MY%20PAGE.HTM#a?b#c", "blank name"},
      {u"http://ebook/1.htm?x=1", "<p>one</p>"},
      {u"http://ebook/1.htm?x=1#y", "<p>one</p>"},
      {u"http://ebook/style.css?v=2", "style of version 2"},
      {u"http://ebook/style.css?v=3", "plain style"},
      {u"http://ebook/style.css#?v=2", "plain style"},
      {u"http://ebook", "<declined>"},
      {u"http://ebookx/1.htm", "<declined>"},
      {u"http://example.com/1.htm", "<declined>"},
      {u"https://ebook/1.htm", "<declined>"},
  };
  for (const Case& c : cases) {
    // Each UTF-16 unit is narrowed to one char, which keeps the text only because these addresses
    // are plain ASCII.
    EXPECT_EQ(Fetch(c.url), c.page) << std::string(c.url.begin(), c.url.end());
  }
}

TEST_F(TeProtocolTest, DeclinedUrlTouchesNothing) {
  TeProtocol protocol;
  auto sink = std::make_shared<RecordingSink>();
  // This result sends the caller on to another handler, so a report made here would mix with that
  // handler's own.
  EXPECT_EQ(protocol.Start(u"http://elsewhere/", sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_TRUE(sink->data.empty());
  EXPECT_TRUE(sink->results.empty());
  EXPECT_FALSE(protocol.holds_sink());
  EXPECT_EQ(protocol.url(), "");
}

TEST_F(TeProtocolTest, ReportsTheWholePageAtOnce) {
  TeProtocol protocol;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_EQ(protocol.Start(u"http://ebook/Ten.txt", sink), S_OK);
  EXPECT_EQ(protocol.url(), "http://ebook/Ten.txt");
  // The page is complete when Start returns: the single report gives 10 of 10 bytes, the length of
  // "0123456789", before any Read.
  ASSERT_EQ(sink->data.size(), 1u);
  EXPECT_EQ(sink->data[0].flags, 0x0Du);
  EXPECT_EQ(sink->data[0].progress, 10u);
  EXPECT_EQ(sink->data[0].progress_max, 10u);
  EXPECT_EQ(sink->results, std::vector<HRESULT>{S_OK});

  // 10 bytes through a 4-byte buffer: 4 S_OK, 4 S_OK, 2 S_FALSE, then 0 S_FALSE for good.
  char buffer[4];
  const std::vector<std::pair<uint32_t, HRESULT>> expected = {
      {4, S_OK}, {4, S_OK}, {2, S_FALSE}, {0, S_FALSE}, {0, S_FALSE}};
  for (const auto& [count, result] : expected) {
    // 99 is none of the expected counts, so a Read that leaves the value unset is noticed, also at
    // the end where 0 is due.
    uint32_t read = 99;
    EXPECT_EQ(protocol.Read(buffer, 4, &read), result);
    EXPECT_EQ(read, count);
  }
}

// A page the book does not hold is told from an empty one, so that the viewer can say so.
TEST_F(TeProtocolTest, AnAbsentPageIsReportedAsNotInTheBook) {
  // These addresses are all claimed, so they must not be declined. The scheme may be in capitals
  // but the host may not. An encoded %23 starts no anchor: if it were decoded before the anchor is
  // cut, 1.htm%23x would reach 1.HTM.
  for (const std::u16string url :
       {u"http://ebook/missing.htm", u"http://ebook/", u"http://EBOOK/1.htm",
        u"http://ebook/MY%5CPAGE.HTM", u"http://ebook/1.htm%23x", u"http://ebook/?x=1"}) {
    TeProtocol protocol;
    auto sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(protocol.Start(url, sink), INET_E_RESOURCE_NOT_FOUND);
    EXPECT_TRUE(sink->data.empty());
    EXPECT_EQ(sink->results, std::vector<HRESULT>{INET_E_RESOURCE_NOT_FOUND});
    EXPECT_EQ(sink->texts, std::vector<std::string>{"it is not in the book"});
    char c;
    // The 7 shows that Read sets the count to 0 even after a Start that found no page.
    uint32_t read = 7;
    EXPECT_EQ(protocol.Read(&c, 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
  }
}

// The engine's side starts with bytes, a namespace caller with UTF-16: both reach one record and
// one failure for the same address.
TEST_F(TeProtocolTest, BytesAndUtf16AddressesAnswerAlike) {
  Bytes archive;
  // The literal is split because B and E are hex digits and would be read as part of the \x9C
  // escape. The name is the UTF-8 form of U+00DC followed by capitals, as the a-z of an address
  // are folded to them.
  AppendRecord(archive,
               "\xC3\x9C"
               "BER.HTM",
               "umlaut");
  AppendRawRecord(archive, "\xE2\x82\xAC.HTM", "not a zlib stream");
  ExeImage() = ArchiveImage(archive, 0);
  struct Case {
    std::u16string url;
    HRESULT result;
    std::string page;
  } cases[] = {
      {u"http://ebook/\u00DCber.htm", S_OK, "umlaut"},
      {u"http://ebook/\u00FCber.htm", INET_E_RESOURCE_NOT_FOUND, ""},  // only a-z fold
      {u"http://ebook/\u20AC.htm", INET_E_DOWNLOAD_FAILURE, ""},
      {u"http://elsewhere/\u00DCber.htm", INET_E_USE_DEFAULT_PROTOCOLHANDLER, ""},
  };
  for (const Case& c : cases) {
    const std::string bytes = Utf16ToBytes(c.url);
    TeProtocol from_text;
    TeProtocol from_bytes;
    auto text_sink = std::make_shared<RecordingSink>();
    auto bytes_sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(from_text.Start(c.url, text_sink), c.result) << bytes;
    EXPECT_EQ(from_bytes.StartAddress(bytes, bytes_sink), c.result) << bytes;
    EXPECT_EQ(from_bytes.url(), from_text.url()) << bytes;
    EXPECT_EQ(bytes_sink->results, text_sink->results) << bytes;
    EXPECT_EQ(bytes_sink->texts, text_sink->texts) << bytes;
    if (c.result != S_OK) continue;
    char page[16];
    uint32_t read = 0;
    // "umlaut" is 6 bytes and fits the 16-byte buffer, so the first read already ends the page
    // with S_FALSE.
    EXPECT_EQ(from_bytes.Read(page, sizeof page, &read), S_FALSE);
    EXPECT_EQ(std::string(page, read), c.page);
  }
}

TEST(TeProtocolNames, AnchorCutQueryKeptThenDropped) {
  EXPECT_EQ(TeProtocol::PageNameOf("http://ebook/a%20b.htm?q=1#x%20y"), "a b.htm?q=1");
  // The order is the lookup order: the name with its query first, then the name cut at the first
  // '?', which drops "q=w?x" as a whole. Case is kept at this stage.
  EXPECT_EQ(TeProtocol::RecordNamesOf("http://ebook/s.html?q=w?x#f"),
            (std::vector<std::string>{"s.html?q=w?x", "s.html"}));
  // A '?' behind the '#' belongs to the anchor, so there is no query and only one name to try.
  EXPECT_EQ(TeProtocol::RecordNamesOf("http://ebook/dir/p.htm#a?b"),
            std::vector<std::string>{"dir/p.htm"});
}

TEST_F(TeProtocolTest, ACorruptPageIsReportedAsAnError) {
  TeProtocol protocol;
  auto sink = std::make_shared<RecordingSink>();
  // The page is inflated within Start, so the damage shows in its result, before any size is
  // reported, and not in a later Read.
  EXPECT_EQ(protocol.Start(u"http://ebook/broken.htm", sink), INET_E_DOWNLOAD_FAILURE);
  EXPECT_TRUE(sink->data.empty());
  EXPECT_EQ(sink->results, std::vector<HRESULT>{INET_E_DOWNLOAD_FAILURE});
}

TEST_F(TeProtocolTest, TerminateReleasesSinkAndStream) {
  TeProtocol protocol;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_EQ(protocol.Start(u"http://ebook/1.htm", sink), S_OK);
  // One reference is the test's own and the other the handler's, which Terminate has to give up.
  EXPECT_EQ(sink.use_count(), 2);
  EXPECT_EQ(protocol.Terminate(), S_OK);
  EXPECT_EQ(sink.use_count(), 1);
  EXPECT_FALSE(protocol.holds_stream());
  EXPECT_EQ(protocol.Terminate(), S_OK);  // nothing released twice
}

TEST(TeProtocolOperations, FixedAnswers) {
  TeProtocol protocol;
  EXPECT_EQ(protocol.Continue(), S_OK);
  EXPECT_EQ(protocol.LockRequest(), S_OK);
  EXPECT_EQ(protocol.UnlockRequest(), S_OK);
  EXPECT_EQ(protocol.Abort(S_OK), E_NOTIMPL);
  EXPECT_EQ(protocol.Suspend(), E_NOTIMPL);
  EXPECT_EQ(protocol.Resume(), E_NOTIMPL);
  // The 42 would reveal a Seek that writes a position although it answers E_NOTIMPL.
  uint64_t position = 42;
  EXPECT_EQ(protocol.Seek(0, 0, &position), E_NOTIMPL);
  EXPECT_EQ(position, 42u);
  EXPECT_EQ(protocol.QueryInterface(IID_IUnknown), S_OK);
  EXPECT_EQ(protocol.QueryInterface(IID_ISupportErrorInfo), S_OK);
  EXPECT_EQ(protocol.QueryInterface(IID_IInternetProtocol), S_OK);
  // The three ids above are accepted; the root interface is refused although IInternetProtocol
  // extends it.
  EXPECT_EQ(protocol.QueryInterface(IID_IInternetProtocolRoot), E_NOINTERFACE);
  EXPECT_EQ(protocol.QueryInterface(CLSID_eProtocol), E_NOINTERFACE);
}

TEST(TeProtocolFactory, MakesANewHandlerPerRequest) {
  const TeProtocolFactory factory;
  EXPECT_EQ(factory.class_id(), CLSID_eProtocol);
  auto first = factory.CreateInstance();
  auto second = factory.CreateInstance();
  // A handler holds the address, sink and stream of one request, so two requests must not share
  // one.
  EXPECT_NE(first.get(), second.get());
}

TEST(Utf16ToBytes, EncodesAsUtf8) {
  // One, two and three bytes: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
  EXPECT_EQ(Utf16ToBytes(u"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC");
  // This character is a surrogate pair in UTF-16; the two units must become one four-byte
  // sequence, not two of three bytes.
  EXPECT_EQ(Utf16ToBytes(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToBytes(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace ebook
