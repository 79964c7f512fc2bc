#pragma once
// The browser's print preview of the page on screen. The engine prints asynchronously and refuses
// a second job while one runs, so the preview waits for each job and keeps its printer alive until
// the job is done. One preview at a time.

#include <QObject>

class QPrinter;
class QPrintPreviewDialog;
class QWebEngineView;

namespace ebook {

class PrintPreview : public QObject {
  Q_OBJECT

 public:
  explicit PrintPreview(QWebEngineView* view);
  ~PrintPreview() override;

  // Shows the preview modally; printing, page set-up and the printer are chosen there. Nothing
  // happens while a preview is already open.
  void Show();
  bool Shown() const { return dialog_ != nullptr; }
  // The preview on screen; nullptr when none.
  QPrintPreviewDialog* dialog() const { return dialog_; }

 signals:
  // The preview has painted the page (true) or the engine could not print it (false).
  void Painted(bool success);

 private:
  void Paint(QPrinter* printer);

  QWebEngineView* view_;
  QPrintPreviewDialog* dialog_ = nullptr;
  bool printing_ = false;
};

}  // namespace ebook
