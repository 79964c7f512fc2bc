#include "engine/page_scheme_handler.h"

#include <memory>

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

#include "engine/page_address.h"
#include "engine/page_content_type.h"
#include "engine/page_request_interceptor.h"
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

// Addresses of the documents served, as one text each; a page that makes addresses without end
// (queries) stops adding to them past this, and its further documents are then no book pages.
constexpr size_t kMostServedDocuments = 100000;

QString DocumentKey(const QUrl& engine_url) {
  return engine_url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

}  // namespace

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::string address = BookPageAddress(job->requestUrl());
  std::unique_ptr<TeProtocol> protocol = factory_.CreatePageProtocol();
  auto sink = std::make_shared<CompletionSink>();
  const HRESULT started = protocol->StartAddress(address, sink);
  if (started != S_OK || sink->result() != S_OK) {
    protocol->Terminate();
    const std::string name = TeProtocol::PageNameOf(address);
    // Only the book's own records can fail to be read, so this stays as small as the book.
    if (sink->result() != INET_E_RESOURCE_NOT_FOUND) unreadable_.insert(name);
    if (requests_ && requests_->TakeDocumentRequest(job->requestUrl())) {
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
  if (requests_ && requests_->TakeDocumentRequest(job->requestUrl()) &&
      served_documents_.size() < kMostServedDocuments)
    served_documents_.insert(DocumentKey(job->requestUrl()));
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

  // The path holds neither the query nor the anchor.
  const QByteArray type = PageContentType(job->requestUrl().path(QUrl::FullyDecoded), page);
  auto* reply = new QBuffer(job);
  reply->setData(page);
  job->reply(type, reply);
}

bool PageSchemeHandler::AnswersWithOwnPage(const QUrl& engine_url) const {
  const std::string address = BookPageAddress(engine_url);
  if (!TeProtocol::Claims(address)) return false;
  return !TeProtocol::HeldRecordOf(address) ||
         unreadable_.count(TeProtocol::PageNameOf(address)) > 0;
}

bool PageSchemeHandler::ServedAsDocument(const QUrl& engine_url) const {
  return served_documents_.count(DocumentKey(engine_url)) > 0;
}

}  // namespace ebook
