// Arbitrary URLs against an archive built from the rest of the input: Start never lets an error
// out, Read hands out exactly the reported size and then S_FALSE for good.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "protocol/te_protocol.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"

namespace {

using ebook::fuzz::Check;

struct Sink : ebook::IInternetProtocolSink {
  uint32_t size = 0;
  int results = 0;
  void ReportData(uint32_t, uint32_t progress, uint32_t) override { size = progress; }
  void ReportResult(ebook::HRESULT, uint32_t, const char*) override { ++results; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The input: a URL, a NUL, then raw archive bytes; a page named "P.HTM" is always there.
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  const size_t nul = input.find('\0');
  const std::string url_bytes = input.substr(0, nul);
  std::string archive = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  ebook::AppendRecord(archive, "P.HTM", "<p>page</p>");
  ebook::ExeImage() = ebook::ArchiveImage(archive, 0);

  // Each byte one UTF-16 unit, so that a seed's page name is found; after a leading 0x01 byte
  // pairs of bytes are units, so surrogates come up.
  std::u16string url;
  if (!url_bytes.empty() && url_bytes[0] == '\x01') {
    for (size_t i = 1; i + 1 < url_bytes.size(); i += 2) {
      url += static_cast<char16_t>(static_cast<unsigned char>(url_bytes[i]) << 8 |
                                   static_cast<unsigned char>(url_bytes[i + 1]));
    }
  } else {
    for (const char byte : url_bytes)
      url += static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  for (const std::u16string& candidate : {url, u"http://ebook/" + url}) {
    ebook::TeProtocol protocol;
    auto sink = std::make_shared<Sink>();
    const ebook::HRESULT started = protocol.Start(candidate, sink);
    if (started != ebook::S_OK) continue;
    Check(sink->results == 1);
    uint32_t total = 0;
    char buffer[7];
    for (int guard = 0; guard < 1 << 20; ++guard) {
      uint32_t read = 0;
      const ebook::HRESULT rc = protocol.Read(buffer, sizeof buffer, &read);
      total += read;
      if (rc == ebook::S_FALSE) break;
      Check(rc == ebook::S_OK && read > 0);
    }
    Check(total == sink->size);
    uint32_t read = 1;
    Check(protocol.Read(buffer, sizeof buffer, &read) == ebook::S_FALSE && read == 0);
    protocol.Terminate();
  }
  ebook::ExeImage() = ebook::ArchiveImage();
  return 0;
}
