// Print preview of a heavy page: the viewer's preview in the real window against Chromium's
// headless print to PDF of the same page. See bench/README.md.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QTimer>

#include "chromium_print.h"
#include "engine/engine_process.h"
#include "engine/print_preview.h"
#include "proc_text.h"
#include "protocol/te_protocol.h"
#include "renderer_watch.h"
#include "rustdoc_like_page.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"
#include "viewer/bb1.h"

namespace {

namespace fs = std::filesystem;
using ebook::bench::ChromiumPrint;

struct Options {
  ebook::bench::RustdocLikeShape page;
  std::string html;  // a page of one's own instead of the generated one (without its resources)
  std::string book;  // a built book instead, its first page previewed
  std::string chromium_address;  // what Chromium prints instead of the page, with a book
  int runs = 3;
  bool chromium = true;
  bool keep = false;
};

constexpr char kUsage[] =
    "usage: print_preview_bench [--methods N] [--runs N] [--page <file.html>] [--no-chromium]\n"
    "                           [--book <file> [--chromium-address <url>]] [--keep]\n"
    "  --methods N   methods of the generated page (default 100: about 110 printed pages)\n"
    "  --runs N      previews and Chromium prints, in turn (default 3)\n"
    "  --page FILE   preview this page instead (one file; what it links to is not there)\n"
    "  --book FILE   preview the first page of a book built by ebook-build instead\n"
    "  --chromium-address URL  what Chromium prints with --book (without it, the viewer alone)\n"
    "  --no-chromium the viewer alone\n"
    "  --keep        leave the work folder (the page and both PDFs)\n";

bool ParseCount(const char* text, long& value) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && value >= 1 && value <= 100000;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    long value = 0;
    if (flag == "--no-chromium") {
      options.chromium = false;
    } else if (flag == "--keep") {
      options.keep = true;
    } else if (flag == "--book" && i + 1 < argc) {
      options.book = argv[++i];
    } else if (flag == "--chromium-address" && i + 1 < argc) {
      options.chromium_address = argv[++i];
    } else if (flag == "--page" && i + 1 < argc) {
      std::ifstream file(argv[++i], std::ios::binary);
      options.html.assign(std::istreambuf_iterator<char>(file), {});
      if (!file || options.html.empty()) {
        std::fprintf(stderr, "print_preview_bench: cannot read %s\n", argv[i]);
        return false;
      }
    } else if ((flag == "--methods" || flag == "--runs") && i + 1 < argc &&
               ParseCount(argv[i + 1], value)) {
      ++i;
      (flag == "--runs" ? options.runs : options.page.methods) = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

// Handles events until `done` holds or `limit_ms` passed.
template <typename Done>
bool WaitUntil(Done done, int limit_ms) {
  QTimer wake;
  wake.start(5);
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return done();
}

// A book of the one page, served through the page protocol.
ebook::Bytes PageBook(const std::string& html) {
  ebook::Bytes archive;
  const std::string settings = "[cSettings]\r\nDATA=" + std::string(34, '0') +
                               "\r\nhome=page.htm\r\n[cInfo]\r\ntitle=Print preview bench\r\n";
  ebook::AppendRecord(archive, "XSE1.KUVE", settings);
  ebook::AppendRecord(archive, "PAGE.HTM", html);
  return archive;
}

struct PreviewRun {
  bool ok = false;
  double pdf_s = 0;    // Print pressed to the preview holding the engine's PDF
  double first_s = 0;  // to the first page drawn
  double all_s = 0;    // to every page drawn once, the preview scrolled page by page
  int pages = 0;
  long page_peak_kb = 0;  // the engine's page process, its peak during the run
  long main_peak_kb = 0;  // this process (the window and the preview), its peak during the run
};

long SelfPeakKb() {
  const std::optional<std::string> status = ebook::bench::ReadProcText("/proc/self/status");
  return status ? ebook::bench::NumberField(*status, "VmHWM").value_or(0) : 0;
}

void ResetSelfPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

PreviewRun RunPreview(ebook::TBB1& window, ebook::bench::RendererWatch& watch) {
  PreviewRun run;
  watch.ResetPeaks();
  ResetSelfPeak();
  QElapsedTimer clock;
  std::set<int> drawn;
  ebook::PrintPreview* preview = nullptr;
  std::vector<QMetaObject::Connection> connections;
  // The preview object is made by the first press; it is looked up once its wait has begun.
  QTimer::singleShot(0, [&] {
    preview = window.webbrowser1->print_preview();
    if (preview == nullptr) return;
    connections.push_back(QObject::connect(preview, &ebook::PrintPreview::PageDrawn, [&](int page) {
      if (drawn.empty()) run.first_s = clock.elapsed() / 1000.0;
      drawn.insert(page);
    }));
    connections.push_back(QObject::connect(preview, &ebook::PrintPreview::Painted, [&](bool ok) {
      run.pdf_s = clock.elapsed() / 1000.0;
      if (!ok || preview->document() == nullptr) return;
      run.pages = preview->document()->pageCount();
      // Every page in turn, as a reader paging through would.
      QTimer::singleShot(0, [&] {
        if (preview->pages() == nullptr) return;
        if (!WaitUntil([&] { return !drawn.empty(); }, 60000)) return;
        for (int page = 0; page < run.pages; ++page) {
          preview->pages()->pageNavigator()->jump(page, QPointF(), 0);
          if (!WaitUntil([&] { return drawn.count(page) == 1; }, 10000)) return;
        }
        run.all_s = clock.elapsed() / 1000.0;
        run.ok = true;
        preview->dialog()->reject();
      });
    }));
  });
  clock.start();
  window.webbrowser1->ShowPrintPreview();
  for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
  run.page_peak_kb = watch.renderer_peak_kb();
  run.main_peak_kb = SelfPeakKb();
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Mib(long kb) {
  return kb / 1024.0;
}

// Pages of a PDF file, 0 when it cannot be read.
int PdfPages(const std::string& file) {
  QPdfDocument document;
  document.load(QString::fromStdString(file));
  return document.status() == QPdfDocument::Status::Ready ? document.pageCount() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "ebook-print-bench-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "print_preview_bench: cannot make a folder %s\n", pattern.c_str());
    return 2;
  }
  const fs::path work = pattern;
  for (const char* name : {"config", "cache", "data", "runtime"}) fs::create_directory(work / name);
  fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  const std::string html = !options.book.empty()  ? std::string()
                           : options.html.empty() ? ebook::bench::RustdocLikePage(options.page)
                                                  : options.html;
  const fs::path page_file = work / "page.html";
  std::ofstream(page_file, std::ios::binary) << html;
  std::optional<std::string> chromium;
  if (!options.book.empty() && options.chromium_address.empty()) options.chromium = false;
  if (options.chromium) {
    chromium = ebook::bench::FindChromium();
    if (!chromium)
      std::printf("Chromium is not installed (Debian's package chromium): the viewer alone\n");
  }
  const std::string what = !options.book.empty() ? "the first page of " + options.book
                           : options.html.empty()
                               ? "generated, " + std::to_string(options.page.methods) + " methods"
                               : "given";
  std::printf("page: %s, %.1f MB; work folder %s\n", what.c_str(), html.size() / 1e6, work.c_str());

  int status = 0;
  ebook::PrepareEngineProcess();
  {
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ebook::ExeImage() = options.book.empty() ? ebook::ArchiveImage(PageBook(html), 0)
                                             : ebook::LoadArchiveImage(options.book);
    const ebook::TeProtocolFactory factory;
    auto window = std::make_unique<ebook::TBB1>(factory, std::vector<std::string>{});
    window->ShowAsDesigned();
    if (!WaitUntil([&] { return window->FirstDocumentComplete && !window->webbrowser1->Busy(); },
                   120000)) {
      std::fprintf(stderr, "print_preview_bench: the page did not load within 120 s\n");
      return 1;
    }
    ebook::bench::RendererWatch watch(getpid());
    std::vector<double> first, all, pdf, chromium_s;
    std::vector<double> page_peak, main_peak, chromium_peak;
    int pages = 0;
    int chromium_pages = 0;
    const std::string chromium_pdf = (work / "chromium.pdf").string();
    for (int run = 1; run <= options.runs; ++run) {
      if (chromium) {
        const ChromiumPrint print = ebook::bench::RunChromiumPrint(
            *chromium,
            options.chromium_address.empty() ? "file://" + page_file.string()
                                             : options.chromium_address,
            chromium_pdf, work.string());
        if (!print.ok) {
          std::printf("run %d: Chromium failed\n", run);
          status = 1;
        } else {
          chromium_pages = PdfPages(chromium_pdf);
          std::printf(
              "run %d: Chromium   %6.2f s to its PDF (%d pages, %.1f MB), page process %.0f MiB\n",
              run, print.seconds, chromium_pages, print.pdf_bytes / 1e6, Mib(print.page_peak_kb));
          chromium_s.push_back(print.seconds);
          chromium_peak.push_back(Mib(print.page_peak_kb));
        }
      }
      const PreviewRun preview = RunPreview(*window, watch);
      if (!preview.ok) {
        std::printf("run %d: the preview did not show every page\n", run);
        status = 1;
        continue;
      }
      pages = preview.pages;
      std::printf(
          "run %d: preview    %6.2f s to its PDF, %6.2f s to the first page, %6.2f s to all %d "
          "pages; page process %.0f MiB, window %.0f MiB\n",
          run, preview.pdf_s, preview.first_s, preview.all_s, preview.pages,
          Mib(preview.page_peak_kb), Mib(preview.main_peak_kb));
      std::fflush(stdout);
      pdf.push_back(preview.pdf_s);
      first.push_back(preview.first_s);
      all.push_back(preview.all_s);
      page_peak.push_back(Mib(preview.page_peak_kb));
      main_peak.push_back(Mib(preview.main_peak_kb));
    }
    window->close();
    window.reset();
    ebook::ExeImage() = ebook::ArchiveImage();

    std::printf("\nmedians of %d runs:\n", options.runs);
    std::printf(
        "  preview: %.2f s to its PDF, %.2f s to the first page, %.2f s to all %d pages; "
        "page process %.0f MiB, window %.0f MiB\n",
        Median(pdf), Median(first), Median(all), pages, Median(page_peak), Median(main_peak));
    if (!chromium_s.empty()) {
      std::printf("  Chromium: %.2f s to its PDF of %d pages; page process %.0f MiB\n",
                  Median(chromium_s), chromium_pages, Median(chromium_peak));
      const double time_ratio = Median(first) / Median(chromium_s);
      const double memory_ratio = Median(page_peak) / Median(chromium_peak);
      const bool time_met = time_ratio <= 1.5;
      const bool memory_met = memory_ratio <= 2.0;
      std::printf("  first preview page / Chromium's PDF: %.2f (target at most 1.5) %s\n",
                  time_ratio, time_met ? "met" : "MISSED");
      std::printf("  all preview pages / Chromium's PDF: %.2f (for information)\n",
                  Median(all) / Median(chromium_s));
      std::printf("  page process / Chromium's page process: %.2f (target at most 2) %s\n",
                  memory_ratio, memory_met ? "met" : "MISSED");
      if (!time_met || !memory_met) status = 1;
    }
  }
  if (!options.keep) fs::remove_all(work, error);
  return status;
}
