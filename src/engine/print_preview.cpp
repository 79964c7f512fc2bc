#include "engine/print_preview.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace ebook {

// What the engine answers; the wait for it may have ended (cancelled) before it comes.
struct PrintPreview::Job {
  bool running = true;
  QByteArray pdf;
  QPointer<QEventLoop> waiting;
};

namespace {

// Pictures of pages are made at this resolution for printing: sharp on paper, about 35 MB for
// one A4 page, and only one page is held at a time.
constexpr int kPrintDpi = 300;

// The engine repeats a box of `position: fixed` on every printed page, and paints all of its
// repeats for each page: time and memory grow with the square of the page count (a manual's side
// bar of links, fixed and out of sight when printed, made a 118-page print take 110 s and 4 GB).
// While the engine prints, the root element is the containing block of such boxes, so each prints
// once where it stands on the first page, as an absolutely positioned box would. A page whose
// content security policy refuses inline styles keeps the engine's way.
constexpr char kPrintStyleId[] = "ebook-print-fixed-once";

QString AddPrintStyleScript() {
  return QStringLiteral(
             "(function(){var id='%1';if(document.getElementById(id))return;"
             "var style=document.createElement('style');style.id=id;style.media='print';"
             "style.textContent='html{transform:translateX(0)}';"
             "(document.head||document.documentElement).appendChild(style);})()")
      .arg(QLatin1String(kPrintStyleId));
}

QString RemovePrintStyleScript() {
  return QStringLiteral(
             "(function(){var style=document.getElementById('%1');"
             "if(style)style.remove();})()")
      .arg(QLatin1String(kPrintStyleId));
}

// A preview window of a page's width, no larger than the screen.
QSize PreviewSize(const QWidget* owner) {
  QSize size(820, 1000);
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  return size;
}

}  // namespace

// The style is in the page before the engine lays it out for print, and leaves it when the
// engine answers, also after a cancelled wait.
void PrintPreview::MakePdf(QWebEnginePage* target, const QPageLayout& layout,
                           std::shared_ptr<Job> job) {
  QPointer<QWebEnginePage> page = target;
  const auto answer = [job](const QByteArray& pdf) {
    job->running = false;
    job->pdf = pdf;
    if (job->waiting) job->waiting->quit();
  };
  const auto print = [page, layout, answer](const QVariant&) {
    if (!page) return answer({});
    page->printToPdf(
        [page, answer](const QByteArray& pdf) {
          if (page)
            page->runJavaScript(RemovePrintStyleScript(), QWebEngineScript::ApplicationWorld);
          answer(pdf);
        },
        layout);
  };
  page->runJavaScript(AddPrintStyleScript(), QWebEngineScript::ApplicationWorld, print);
}

PrintPreview::PrintPreview(QWebEngineView* view) : QObject(view), view_(view) {}

PrintPreview::~PrintPreview() = default;

void PrintPreview::Show() {
  if (Shown() || (job_ && job_->running)) return;
  making_ = true;
  const auto made = qScopeGuard([this] { making_ = false; });
  QPrinter printer(QPrinter::HighResolution);
  auto job = std::make_shared<Job>();
  job_ = job;
  QEventLoop wait;
  job->waiting = &wait;
  MakePdf(view_->page(), printer.pageLayout(), job);

  QProgressDialog progress(tr("Preparing the print preview..."), tr("Cancel"), 0, 0,
                           view_->window());
  progress.setObjectName(QStringLiteral("PrintPreviewProgress"));
  progress.setWindowTitle(view_->window()->windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  bool cancelled = false;
  connect(&progress, &QProgressDialog::canceled, &wait, [&] {
    cancelled = true;
    wait.quit();
  });
  progress.show();
  if (job->running) wait.exec();
  job->waiting = nullptr;
  progress.hide();
  if (cancelled && job->running) return;
  if (job->pdf.isEmpty()) {
    emit Painted(false);
    return;
  }

  QBuffer source(&job->pdf);
  source.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&source);
  if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) {
    emit Painted(false);
    return;
  }

  QDialog dialog(view_->window());
  dialog.setObjectName(QStringLiteral("PrintPreview"));
  dialog.setWindowTitle(tr("Print preview"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* pages = new QPdfView(&dialog);
  pages->setPageMode(QPdfView::PageMode::MultiPage);
  pages->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  pages->setDocument(&document);
  // The view asks its renderer for the pages it shows; each answer is a page drawn.
  if (auto* renderer = pages->findChild<QPdfPageRenderer*>()) {
    connect(renderer, &QPdfPageRenderer::pageRendered, this,
            [this](int page) { emit PageDrawn(page); });
  }
  layout->addWidget(pages);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  auto* count = new QLabel(document.pageCount() == 1 ? tr("1 page")
                                                     : tr("%1 pages").arg(document.pageCount()));
  buttons->addButton(tr("Print..."), QDialogButtonBox::AcceptRole);
  layout->addWidget(count);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    QPrinter paper(QPrinter::HighResolution);
    paper.setResolution(kPrintDpi);
    paper.setPageLayout(printer.pageLayout());
    QPrintDialog choose(&paper, &dialog);
    choose.setMinMax(1, document.pageCount());
    if (choose.exec() != QDialog::Accepted) return;
    PrintDocument(document, paper);
    dialog.accept();
  });
  dialog.resize(PreviewSize(view_->window()));
  dialog_ = &dialog;
  document_ = &document;
  pages_ = pages;
  const auto forget = qScopeGuard([this] {
    dialog_ = nullptr;
    document_ = nullptr;
    pages_ = nullptr;
  });
  QTimer::singleShot(0, this, [this] { emit Painted(true); });
  dialog.exec();
}

void PrintPreview::PrintDocument(QPdfDocument& document, QPrinter& printer) {
  int first = 1;
  int last = document.pageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::max(first, printer.fromPage());
    last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
  }
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  for (int page = first; page <= last; ++page) {
    if (page > first) printer.newPage();
    const QSizeF points = document.pagePointSize(page - 1);
    QSize size = area.size();
    if (points.width() > 0 && points.height() > 0)
      size = points.scaled(QSizeF(area.size()), Qt::KeepAspectRatio).toSize();
    const QImage picture = document.render(page - 1, size);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
  }
  painter.end();
}

}  // namespace ebook
