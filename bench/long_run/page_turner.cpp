#include "page_turner.h"

#include <cstdio>

#include <QPointer>
#include <QTreeWidgetItem>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include "long_run_book.h"
#include "viewer/bb1.h"

namespace ebook::bench {
namespace {

// "img" once the picture has been decoded, then the heading's colour from the style sheet.
constexpr char kPageCheck[] =
    "(function(){var i=document.getElementById('i'),t=document.getElementById('t');"
    "if(!i||!t)return 'no page';"
    "return (i.complete&&i.naturalWidth>0?'img ':'no img ')+getComputedStyle(t).color;})()";

constexpr size_t kProblemsKept = 10;

}  // namespace

PageTurner::PageTurner(TBB1& window, const TurnOptions& options)
    : window_(window), options_(options) {
  stall_.setSingleShot(true);
  stall_.setInterval(options_.stall_ms);
  connect(&stall_, &QTimer::timeout, this, [this] {
    report_.stalled = true;
    Note("no document completed for " + std::to_string(options_.stall_ms) + " ms after turn " +
         std::to_string(report_.turns));
    Finish();
  });
}

TurnReport PageTurner::Run() {
  const QMetaObject::Connection completed =
      connect(&window_, &TBB1::DocumentCompleted, this, [this] { OnDocumentCompleted(); });
  const QMetaObject::Connection loaded =
      connect(window_.webbrowser1->page(), &QWebEnginePage::loadFinished, this,
              [this](bool ok) { OnLoadFinished(ok); });
  clock_.start();
  Sample();
  if (options_.timer_ms != 0) {
    window_.Timer1->setInterval(options_.timer_ms);
    window_.Timer1->setEnabled(true);
  } else {
    // The book's interval is whole seconds; here the next page comes when the last one is done.
    window_.Timer1->setEnabled(false);
    QTimer::singleShot(options_.delay_ms, this, [this] { Turn(); });
  }
  stall_.start();
  loop_.exec();
  report_.elapsed_s = report_.samples.back().elapsed_s;
  disconnect(completed);
  disconnect(loaded);
  return report_;
}

// The window tells of the document first; the engine's result of the load comes right after, in
// the same signal, and ends the turn.
void PageTurner::OnDocumentCompleted() {
  if (finished_) return;
  ++report_.turns;
  stall_.start();
}

void PageTurner::OnLoadFinished(bool ok) {
  if (finished_) return;
  std::string page;
  if (!ok) {
    ++report_.failed_loads;
    Note("turn " + std::to_string(report_.turns) + ": the load failed");
  } else if (SelectedNumber(&page) == 0 ||
             !window_.webbrowser1->LocationURL().endsWith(QString::fromStdString("/" + page),
                                                          Qt::CaseInsensitive)) {
    ++report_.wrong_pages;
    Note("turn " + std::to_string(report_.turns) + ": " +
         window_.webbrowser1->LocationURL().toStdString() + " on screen, " + page + " selected");
  }
  const bool sample_due = report_.turns % options_.sample_every == 0;
  const bool last = report_.turns >= options_.turns;
  const bool settle = options_.settle_ms > 0 && report_.turns == options_.settle_after_turn;

  if (options_.timer_ms != 0) {
    if (last || settle) window_.Timer1->setEnabled(false);
    if (sample_due || last) Sample();
    if (last) {
      Settle(report_.settled_end, [this] { Finish(); });
    } else if (settle) {
      Settle(report_.settled_start, [this] { window_.Timer1->setEnabled(true); });
    }
    return;
  }
  auto next = [this, last, settle] {
    auto turn = [this] { QTimer::singleShot(options_.delay_ms, this, [this] { Turn(); }); };
    if (last) {
      Settle(report_.settled_end, [this] { Finish(); });
    } else if (settle) {
      Settle(report_.settled_start, turn);
    } else {
      turn();
    }
  };
  if (sample_due || last) {
    CheckPageThenSample(next);
  } else {
    next();
  }
}

void PageTurner::Turn() {
  if (finished_) return;
  // What the advance timer's handler does.
  window_.listaNext();
}

void PageTurner::CheckPageThenSample(std::function<void()> next) {
  ++report_.checked_pages;
  const int number = SelectedNumber(nullptr);
  const std::string expected = "img " + LongRunHeadingColour(static_cast<size_t>(number));
  const int turn = report_.turns;
  // An answer may come after a stalled run has ended and this object is gone.
  QPointer<PageTurner> self(this);
  window_.webbrowser1->page()->runJavaScript(
      QString::fromLatin1(kPageCheck), [self, expected, turn, next](const QVariant& answer) {
        if (!self || self->finished_) return;
        const std::string seen = answer.toString().toStdString();
        if (seen != expected) {
          ++self->report_.incomplete_pages;
          self->Note("turn " + std::to_string(turn) + ": the page shows '" + seen + "', not '" +
                     expected + "'");
        }
        self->Sample();
        next();
      });
}

TurnSample PageTurner::SampleNow() const {
  return TurnSample{report_.turns, static_cast<double>(clock_.nsecsElapsed() - paused_ns_) / 1e9,
                    SampleProcessTree(), window_.webbrowser1->page()->history()->count()};
}

void PageTurner::Sample() {
  report_.samples.push_back(SampleNow());
  // A long run tells how far it has come, also when it ends before its report.
  if (report_.turns % 1000 == 0 && report_.turns > 0)
    std::fprintf(stderr, "long run: turn %d after %.0f s\n", report_.turns,
                 report_.samples.back().elapsed_s);
}

void PageTurner::Settle(std::optional<TurnSample>& into, std::function<void()> next) {
  if (options_.settle_ms <= 0) {
    next();
    return;
  }
  stall_.stop();
  const qint64 paused_at = clock_.nsecsElapsed();
  QTimer::singleShot(options_.settle_ms, this, [this, &into, next, paused_at] {
    if (finished_) return;
    paused_ns_ += clock_.nsecsElapsed() - paused_at;
    into = SampleNow();
    stall_.start();
    next();
  });
}

void PageTurner::Finish() {
  if (finished_) return;
  finished_ = true;
  stall_.stop();
  window_.Timer1->setEnabled(false);
  if (report_.samples.back().turn != report_.turns) Sample();
  loop_.quit();
}

void PageTurner::Note(const std::string& problem) {
  if (report_.problems.size() < kProblemsKept) report_.problems.push_back(problem);
}

int PageTurner::SelectedNumber(std::string* page_name) const {
  const QList<QTreeWidgetItem*> selected = window_.TOCtree->selectedItems();
  if (selected.isEmpty()) return 0;
  const int index = window_.TOCtree->indexOfTopLevelItem(selected.front());
  if (index < 0) return 0;
  if (page_name != nullptr) *page_name = LongRunPageName(static_cast<size_t>(index) + 1);
  return index + 1;
}

}  // namespace ebook::bench
