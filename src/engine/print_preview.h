#pragma once
// The browser's print preview of the page on screen. The engine prints the page to PDF (one job
// at a time, with a progress box while it runs, which the reader may cancel), and the preview
// shows that document's pages as they scroll into view, so a long page costs neither minutes nor
// gigabytes (boxes of `position: fixed` print once, not on every page: see print_preview.cpp).
// Its Print button opens the printer dialog and prints the same pages, one at a time.
// One preview at a time.

#include <memory>

#include <QObject>

class QDialog;
class QPageLayout;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QWebEnginePage;
class QWebEngineView;

namespace ebook {

class PrintPreview : public QObject {
  Q_OBJECT

 public:
  explicit PrintPreview(QWebEngineView* view);
  ~PrintPreview() override;

  // Makes the PDF of the page on screen now and shows its preview modally. Nothing happens while
  // a preview is open or a PDF is being made.
  void Show();
  bool Shown() const { return dialog_ != nullptr || making_; }
  // The preview on screen and the document it shows; nullptr when none.
  QDialog* dialog() const { return dialog_; }
  QPdfDocument* document() const { return document_; }
  QPdfView* pages() const { return pages_; }

  // Prints every page of `document` in the printer's page range, each drawn as a picture at the
  // printer's resolution, fitted to the printable area.
  static void PrintDocument(QPdfDocument& document, QPrinter& printer);

 signals:
  // The preview has the page's PDF (true), or the engine could not make it (false).
  void Painted(bool success);
  // The preview has drawn the picture of one page (0-based) for the screen. Pages are drawn as
  // they come into view, not all at once.
  void PageDrawn(int page);

 private:
  struct Job;
  // Asks the engine for the PDF of `page` on `layout`; `job` gets it.
  static void MakePdf(QWebEnginePage* page, const QPageLayout& layout, std::shared_ptr<Job> job);

  QWebEngineView* view_;
  QDialog* dialog_ = nullptr;
  QPdfDocument* document_ = nullptr;
  QPdfView* pages_ = nullptr;
  bool making_ = false;
  // The engine's job for the last request; it outlives a cancelled wait until the engine answers.
  std::shared_ptr<Job> job_;
};

}  // namespace ebook
