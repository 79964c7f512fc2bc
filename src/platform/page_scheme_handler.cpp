#include "platform/page_scheme_handler.h"

#include <memory>

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "platform/page_address.h"
#include "protocol/te_protocol.h"

namespace ebook {
namespace {

// The whole page arrives inside Start; the sink only notes how it ended.
class CompletionSink : public IInternetProtocolSink {
 public:
  void ReportData(uint32_t, uint32_t, uint32_t) override {}
  void ReportResult(HRESULT result, uint32_t, const char*) override { result_ = result; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
};

constexpr uint32_t kReadPiece = 64 * 1024;

}  // namespace

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString address = QString::fromUtf8(BookFormBytes(job->requestUrl()));
  std::unique_ptr<IInternetProtocol> protocol = factory_.CreateInstance();
  auto sink = std::make_shared<CompletionSink>();
  const HRESULT started = protocol->Start(address.toStdU16String(), sink);
  if (started != S_OK || sink->result() != S_OK) {
    protocol->Terminate();
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QByteArray page;
  for (;;) {
    const qsizetype at = page.size();
    page.resize(at + kReadPiece);
    uint32_t read = 0;
    const HRESULT result = protocol->Read(page.data() + at, kReadPiece, &read);
    page.resize(at + static_cast<qsizetype>(read));
    // A handler that hands out nothing more would otherwise be asked for ever.
    if (result != S_OK || read == 0) break;
  }
  protocol->Terminate();

  const QByteArray path = job->requestUrl().path(QUrl::FullyDecoded).toUtf8();
  const std::string_view mime = MimeTypeForName(std::string_view(path.constData(), path.size()));
  auto* reply = new QBuffer(job);
  reply->setData(page);
  job->reply(QByteArray(mime.data(), static_cast<qsizetype>(mime.size())), reply);
}

}  // namespace ebook
