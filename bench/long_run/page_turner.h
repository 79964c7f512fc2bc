#pragma once
// Drives the main window's automatic advance for a long run and takes the figures on the way:
// every completed document is one page turn; every few turns the page on screen is checked and
// the process tree is sampled.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "process_sample.h"

namespace ebook {
class TBB1;
}

namespace ebook::bench {

struct TurnOptions {
  int turns = 10000;
  int sample_every = 100;
  // Document mode: the next page is turned this long after each document completed, through the
  // advance timer's own step (listaNext).
  int delay_ms = 5;
  // Timer mode when not 0: Timer1 itself turns the pages at this interval.
  uint32_t timer_ms = 0;
  // A run that sees no document complete for this long has stalled.
  int stall_ms = 30000;
  // After this many turns and after the last one, the turns pause for `settle_ms` and the tree is
  // sampled once more: Qt's painting threads come and go with the work (each holds a handle) and
  // end after 30 s without any, so handles are compared after such a pause. 0: no pauses.
  int settle_after_turn = 200;
  int settle_ms = 35000;
};

struct TurnSample {
  int turn = 0;
  double elapsed_s = 0;
  TreeSample tree;
  int history_entries = 0;  // of the browser's history
};

struct TurnReport {
  int turns = 0;                      // documents completed after the first page
  int failed_loads = 0;               // of those, loads the engine reported as failed
  int wrong_pages = 0;                // completed on another address than the selected node's page
  int checked_pages = 0;              // pages looked into at the samples (document mode)
  int incomplete_pages = 0;           // of those, without their picture or their style sheet
  std::vector<std::string> problems;  // the first few of the above, for the report
  bool stalled = false;
  double elapsed_s = 0;             // turning only, the pauses left out
  std::vector<TurnSample> samples;  // the first at turn 0, then every sample_every turns
  // The samples at the end of the two pauses, when they were made.
  std::optional<TurnSample> settled_start;
  std::optional<TurnSample> settled_end;
};

class PageTurner : public QObject {
 public:
  PageTurner(TBB1& window, const TurnOptions& options);

  // Turns pages until `turns` documents have completed or the run stalls. The window must have
  // shown its first page.
  TurnReport Run();

 private:
  void OnDocumentCompleted();
  void OnLoadFinished(bool ok);
  void Turn();
  // Looks at the page on screen (its picture loaded, its style sheet applied), then samples and
  // goes on with `next`.
  void CheckPageThenSample(std::function<void()> next);
  TurnSample SampleNow() const;
  void Sample();
  // Pauses the turns for settle_ms, samples into `into`, then goes on with `next`.
  void Settle(std::optional<TurnSample>& into, std::function<void()> next);
  void Finish();
  void Note(const std::string& problem);
  // The selected node of the contents: its 1-based number and its page name; 0 when none.
  int SelectedNumber(std::string* page_name) const;

  TBB1& window_;
  TurnOptions options_;
  TurnReport report_;
  QElapsedTimer clock_;
  qint64 paused_ns_ = 0;
  QEventLoop loop_;
  QTimer stall_;
  bool finished_ = false;
};

}  // namespace ebook::bench
