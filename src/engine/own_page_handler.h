#pragma once
// Answers the viewer's own page scheme, where a frame asked the extracted page folder for a file it
// does not hold: the page says which one, why (not in the book, or why extraction left it out) and
// leads to the book's first page.

#include <map>
#include <string>
#include <vector>

#include <QWebEngineUrlSchemeHandler>

#include "units/skipped_records.h"

namespace ebook {

class OwnPageHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The folder (ending in "/"), and the records that extraction left out, with their reasons.
  void set_page_folder(const std::string& folder) { page_folder_ = folder; }
  void set_skipped(const std::vector<SkippedRecord>& skipped);
  // The first page's file address; no link when it is empty or is the page asked for.
  void set_first_page(const std::string& address) { first_page_ = address; }

 private:
  std::string page_folder_;
  std::string first_page_;
  // By record name with a-z upper-cased, as the lookup of names compares them.
  std::map<std::string, std::string> skipped_;
};

}  // namespace ebook
