#pragma once
// The report of a long run: its samples, the engine's processes, the figures at the start and at
// the end, and the verdict.

#include <string>
#include <vector>

#include "long_run_figures.h"
#include "page_turner.h"

namespace ebook::bench {

struct LongRunOutcome {
  std::string mode;  // how pages reached the engine and what turned them
  int turns_asked = 0;
  int warmup_turns = 0;
  int stretch_turns = 0;
  bool pages_count = true;  // whether failed or wrong pages fail the run (not in timer mode)
  TurnReport report;
  // Paths left below TMPDIR and the runtime folder after the window was destroyed, and after the
  // application ended.
  std::vector<std::string> left_after_window;
  std::vector<std::string> left_after_application;
  bool application_checked = false;
};

// Every sample as one line of a table, then the run stretch by stretch.
void PrintSamples(const LongRunOutcome& outcome);
// The engine's processes one by one at the start and at the end, and what changed in the main
// process's handles and threads.
void PrintProcesses(const LongRunOutcome& outcome);
// The summary; returns whether the run passed.
bool PrintSummary(const LongRunOutcome& outcome);

}  // namespace ebook::bench
