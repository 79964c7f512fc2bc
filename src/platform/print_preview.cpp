#include "platform/print_preview.h"

#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QWebEngineView>

namespace ebook {

PrintPreview::PrintPreview(QWebEngineView* view) : QObject(view), view_(view) {}

PrintPreview::~PrintPreview() = default;

void PrintPreview::Show() {
  if (dialog_ != nullptr) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setResolution(300);
  QPrintPreviewDialog dialog(&printer, view_->window());
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  dialog_ = &dialog;
  const auto forget = qScopeGuard([this] { dialog_ = nullptr; });
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &PrintPreview::Paint);
  dialog.exec();
}

// The preview expects the page painted when this returns: wait for the engine's job. A request
// that comes while a job runs (the preview asks again when its settings change) is left out.
void PrintPreview::Paint(QPrinter* printer) {
  if (printing_) return;
  printing_ = true;
  const auto done = qScopeGuard([this] { printing_ = false; });
  bool success = false;
  QEventLoop wait;
  const QMetaObject::Connection finished =
      connect(view_, &QWebEngineView::printFinished, &wait, [&](bool ok) {
        success = ok;
        wait.quit();
      });
  view_->print(printer);
  wait.exec();
  disconnect(finished);
  emit Painted(success);
}

}  // namespace ebook
