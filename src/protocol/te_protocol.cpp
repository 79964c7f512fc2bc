#include "te_protocol.h"

#include <new>

#include "units/byte_text.h"
#include "units/errors.h"
#include "units/exe_image.h"
#include "units/record_errors.h"

namespace ebook {

namespace {
constexpr std::string_view kClaimedPrefix = "http://ebook/";
}

std::string Utf16ToBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(out, code);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

bool TeProtocol::Claims(const std::string& url) {
  return LowerAsciiLetters(url.substr(0, kClaimedPrefix.size())) == kClaimedPrefix;
}

std::string TeProtocol::PageNameOf(const std::string& url) {
  // The name starts six characters after the first lower-case "ebook"; a host written in capitals
  // therefore gives a name that matches no record.
  const size_t host = url.find("ebook");
  const size_t begin = host == std::string::npos ? 5 : host + 6;
  std::string name = begin < url.size() ? url.substr(begin) : std::string();
  // The anchor belongs to the page on screen, never to the record.
  name = name.substr(0, name.find('#'));
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 3, "%20") == 0) {
      out += ' ';
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::vector<std::string> TeProtocol::RecordNamesOf(const std::string& url) {
  std::vector<std::string> names{PageNameOf(url)};
  const size_t query = names.front().find('?');
  if (query != std::string::npos) names.push_back(names.front().substr(0, query));
  return names;
}

HRESULT TeProtocol::QueryInterface(const Guid& iid) const {
  if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo || iid == IID_IInternetProtocol) {
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT TeProtocol::Start(std::u16string_view url, std::shared_ptr<IInternetProtocolSink> sink) {
  return StartAddress(Utf16ToBytes(url), std::move(sink));
}

HRESULT TeProtocol::StartAddress(std::string address, std::shared_ptr<IInternetProtocolSink> sink) {
  if (!Claims(address)) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  FUrl = std::move(address);
  FBytesRead = 0;
  FSink = std::move(sink);
  // No error may cross this call: a page that cannot be had is reported to the sink.
  HRESULT failure = S_OK;
  std::string text;
  try {
    if (!LoadPage()) {
      failure = INET_E_RESOURCE_NOT_FOUND;
      text = "it is not in the book";
    }
  } catch (const std::bad_alloc&) {
    failure = E_OUTOFMEMORY;
    text = "there is not enough memory for it";
  } catch (const EZDecompressionError& error) {
    failure = std::string_view(error.what()) == "insufficient memory" ? E_OUTOFMEMORY
                                                                      : INET_E_DOWNLOAD_FAILURE;
    text = WhyRecordUnreadable(error);
  } catch (...) {
    failure = INET_E_DOWNLOAD_FAILURE;
    text = "it cannot be read";
  }
  if (failure != S_OK) {
    FStream.reset();
    FDataSize = 0;
    if (FSink) FSink->ReportResult(failure, 0, text.c_str());
    return failure;
  }
  const uint32_t size = static_cast<uint32_t>(FDataSize);
  if (FSink) {
    FSink->ReportData(
        BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size,
        size);
    FSink->ReportResult(S_OK, 0, nullptr);
  }
  return S_OK;
}

namespace {

// The first of the url's record names that the book holds, with where it lies.
std::optional<RecordLocation> LocateHeldRecord(const std::string& url, std::string& held) {
  if (ExeImage().empty()) LoadExeImage();
  for (std::string& name : TeProtocol::RecordNamesOf(url)) {
    if (std::optional<RecordLocation> where = ExeImage().locate(name)) {
      held = std::move(name);
      return where;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TeProtocol::HeldRecordOf(const std::string& url) {
  std::string held;
  if (!LocateHeldRecord(url, held)) return std::nullopt;
  return held;
}

bool TeProtocol::LoadPage() {
  std::string held;
  const std::optional<RecordLocation> where = LocateHeldRecord(FUrl, held);
  if (!where) return false;
  Bytes page;
  ExeImage().get_record(*where, held, page);
  auto stream = std::make_unique<MemoryStream>();
  stream->take(std::move(page));
  FDataSize = static_cast<int32_t>(stream->size());
  FStream = std::move(stream);
  return true;
}

HRESULT TeProtocol::Read(void* buffer, uint32_t size, uint32_t* read) {
  if (read != nullptr) *read = 0;
  if (!FStream) return FBytesRead == FDataSize ? S_FALSE : E_UNEXPECTED;
  const size_t copied = FStream->read(buffer, size);
  if (read != nullptr) *read = static_cast<uint32_t>(copied);
  FBytesRead += static_cast<int32_t>(copied);
  return FBytesRead == FDataSize ? S_FALSE : S_OK;
}

HRESULT TeProtocol::Terminate() {
  FStream.reset();
  FSink.reset();
  return S_OK;
}

}  // namespace ebook
