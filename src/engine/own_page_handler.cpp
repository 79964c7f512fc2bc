/*
 * Turns an own-page address back into the file address it replaced, then answers with HTML that
 * names the file and says why it is absent. The folder, the first page and the skipped records
 * come from the setters, and a request only reads them. A path outside the folder fails.
 */
#include "engine/own_page_handler.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

#include "engine/page_address.h"
#include "protocol/unreadable_page.h"
#include "units/byte_text.h"
#include "units/exe_image.h"

namespace ebook {

// A name listed twice, even in another letter case, keeps its first reason, because emplace does
// not overwrite.
void OwnPageHandler::set_skipped(const std::vector<SkippedRecord>& skipped) {
  skipped_.clear();
  for (const SkippedRecord& record : skipped)
    skipped_.emplace(UpperAsciiLetters(record.name), record.reason);
}

void OwnPageHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl file = FileUrlOf(job->requestUrl());
  const QByteArray encoded = QFile::encodeName(file.toLocalFile());
  const std::string path(encoded.constData(), static_cast<size_t>(encoded.size()));
  if (page_folder_.empty() || !path.starts_with(page_folder_)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // With folder "/t/b/", the path "/t/b/a/x.htm" leaves "a/x.htm".
  const std::string name = path.substr(page_folder_.size());
  std::string reason = "it is not in the book";
  if (const auto skipped = skipped_.find(UpperAsciiLetters(name)); skipped != skipped_.end()) {
    reason = skipped->second;
  } else if (!ExeImage().empty() && ExeImage().locate(name)) {
    // Extraction writes no file for an empty record: its page is empty, as the page protocol
    // serves it.
    job->reply("text/html", new QBuffer(job));
    return;
  }
  const QString first_page = QString::fromStdString(first_page_);
  // Both sides lose query and anchor, so x.htm?q#top still counts as x.htm and gets no link to
  // itself.
  const bool first_page_asked =
      QUrl(first_page).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) ==
      file.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  auto* reply = new QBuffer(job);
  reply->setData(QByteArray::fromStdString(
      UnreadablePageHtml(name, reason, first_page_asked ? std::string() : first_page_)));
  job->reply("text/html", reply);
}

}  // namespace ebook
