#pragma once
// Serves "http://ebook/<record name>" from the book's archive; declines every other URL so the
// engine handles it. The whole page is loaded and reported complete inside Start.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internet_protocol.h"
#include "units/memory_stream.h"

namespace ebook {

class TeProtocol final : public IInternetProtocol {
 public:
  HRESULT QueryInterface(const Guid& iid) const override;
  HRESULT Start(std::u16string_view url, std::shared_ptr<IInternetProtocolSink> sink) override;
  // Start for an address already in bytes (UTF-8), the form the engine's side carries.
  HRESULT StartAddress(std::string address, std::shared_ptr<IInternetProtocolSink> sink);
  HRESULT Continue() override { return S_OK; }
  HRESULT Abort(HRESULT) override { return E_NOTIMPL; }
  HRESULT Terminate() override;
  HRESULT Suspend() override { return E_NOTIMPL; }
  HRESULT Resume() override { return E_NOTIMPL; }
  HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override;
  HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return E_NOTIMPL; }
  HRESULT LockRequest() override { return S_OK; }
  HRESULT UnlockRequest() override { return S_OK; }

  // The record name a URL asks for: after "ebook" and one more character, up to an anchor ("#"),
  // "%20" as blanks. A query stays in it.
  static std::string PageNameOf(const std::string& url);
  // The records that may answer the URL, in the order they are looked up: the name with its query
  // (a book may hold such a record), then the name without it.
  static std::vector<std::string> RecordNamesOf(const std::string& url);
  // The first of those records that the book holds, looked up without inflating it; none when the
  // page is not in the book.
  static std::optional<std::string> HeldRecordOf(const std::string& url);
  // Whether the URL (any letter case) begins with "http://ebook/".
  static bool Claims(const std::string& url);

  const std::string& url() const { return FUrl; }
  bool holds_sink() const { return FSink != nullptr; }
  bool holds_stream() const { return FStream != nullptr; }

 private:
  // False when the book holds none of the records the URL names.
  bool LoadPage();

  std::string FUrl;
  int32_t FBytesRead = 0;
  int32_t FDataSize = 0;
  std::shared_ptr<IInternetProtocolSink> FSink;
  std::unique_ptr<MemoryStream> FStream;
};

// Makes one handler per request.
class TeProtocolFactory {
 public:
  static constexpr const char* kClassName = "eProtocol";
  const Guid& class_id() const { return CLSID_eProtocol; }
  std::unique_ptr<IInternetProtocol> CreateInstance() const { return CreatePageProtocol(); }
  std::unique_ptr<TeProtocol> CreatePageProtocol() const { return std::make_unique<TeProtocol>(); }
};

// UTF-16 to this platform's byte strings (UTF-8); lone surrogates become U+FFFD.
std::string Utf16ToBytes(std::u16string_view text);

}  // namespace ebook
