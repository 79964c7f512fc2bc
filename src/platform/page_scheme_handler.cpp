#include "platform/page_scheme_handler.h"

#include <memory>

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "platform/page_address.h"
#include "platform/page_request_interceptor.h"
#include "protocol/te_protocol.h"
#include "protocol/unreadable_page.h"

namespace ebook {
namespace {

// The whole page arrives inside Start; the sink only notes how it ended.
class CompletionSink : public IInternetProtocolSink {
 public:
  void ReportData(uint32_t, uint32_t, uint32_t) override {}
  void ReportResult(HRESULT result, uint32_t, const char* text) override {
    result_ = result;
    text_ = text ? text : "";
  }
  HRESULT result() const { return result_; }
  const std::string& text() const { return text_; }

 private:
  HRESULT result_ = S_OK;
  std::string text_;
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
    if (requests_ && requests_->TakeDocumentRequest(job->requestUrl())) {
      const std::string name = TeProtocol::PageNameOf(Utf16ToBytes(address.toStdU16String()));
      const std::string reason = sink->text().empty() ? "it cannot be read" : sink->text();
      const bool first_page_asked = TeProtocol::PageNameOf(first_page_) == name;
      auto* reply = new QBuffer(job);
      reply->setData(QByteArray::fromStdString(
          UnreadablePageHtml(name, reason, first_page_asked ? std::string() : first_page_)));
      job->reply("text/html", reply);
      return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (requests_) requests_->TakeDocumentRequest(job->requestUrl());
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
