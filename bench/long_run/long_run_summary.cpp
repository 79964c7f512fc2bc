#include "long_run_summary.h"

#include <cstdio>
#include <map>
#include <utility>

namespace ebook::bench {
namespace {

double Mb(long kb) {
  return static_cast<double>(kb) / 1024.0;
}

// A folder left full would otherwise print thousands of lines.
void PrintList(const char* title, const std::vector<std::string>& lines) {
  constexpr size_t kShown = 20;
  if (lines.empty()) return;
  std::printf("%s\n", title);
  for (size_t i = 0; i < lines.size() && i < kShown; ++i) std::printf("  %s\n", lines[i].c_str());
  if (lines.size() > kShown) std::printf("  ... and %zu more\n", lines.size() - kShown);
}

using Counts = std::map<std::string, std::pair<int, int>>;

void PrintChanged(const char* what, const Counts& counts) {
  for (const auto& [name, count] : counts) {
    if (count.first != count.second)
      std::printf("  %s %s: %d -> %d\n", what, name.c_str(), count.first, count.second);
  }
}

const TurnSample* StartSample(const LongRunOutcome& outcome) {
  for (const TurnSample& sample : outcome.report.samples)
    if (sample.turn >= outcome.warmup_turns) return &sample;
  return nullptr;
}

void PrintMemory(const LongRunFigures& figures) {
  const MemoryPoint& start = figures.start;
  const MemoryPoint& end = figures.end;
  std::printf("memory           at turn %d -> at turn %d\n", start.turn, end.turn);
  std::printf("  main RSS       %8.1f MB -> %8.1f MB  (%+.1f %%)\n", Mb(start.self_rss_kb),
              Mb(end.self_rss_kb), GrowthPercent(start.self_rss_kb, end.self_rss_kb));
  std::printf("  main peak HWM  %8.1f MB -> %8.1f MB  (%+.1f %%, at most %+.0f %%)\n",
              Mb(start.self_hwm_kb), Mb(end.self_hwm_kb), figures.self_hwm_growth_percent,
              kMaxGrowthPercent);
  std::printf("  main heap      %8.1f MB -> %8.1f MB  (%+.1f %%; malloc in use)\n",
              Mb(start.heap_kb), Mb(end.heap_kb), GrowthPercent(start.heap_kb, end.heap_kb));
  std::printf("  engine RSS     %8.1f MB -> %8.1f MB  (%+.1f %%; %zu -> %zu processes)\n",
              Mb(start.engine_rss_kb), Mb(end.engine_rss_kb),
              GrowthPercent(start.engine_rss_kb, end.engine_rss_kb), start.engine_processes,
              end.engine_processes);
  std::printf("  tree RSS       %8.1f MB -> %8.1f MB  (%+.1f %%)\n", Mb(start.tree_rss_kb),
              Mb(end.tree_rss_kb), GrowthPercent(start.tree_rss_kb, end.tree_rss_kb));
  std::printf("  tree PSS       %8.1f MB -> %8.1f MB  (%+.1f %%)\n", Mb(start.tree_pss_kb),
              Mb(end.tree_pss_kb), GrowthPercent(start.tree_pss_kb, end.tree_pss_kb));
  const Stretch& first = figures.start_stretch;
  const Stretch& last = figures.end_stretch;
  std::printf(
      "  tree RSS peak  %8.1f MB -> %8.1f MB  (%+.1f %%, at most %+.0f %%; turns %d-%d "
      "against %d-%d, %zu and %zu samples)\n",
      Mb(first.tree_rss_max_kb), Mb(last.tree_rss_max_kb), figures.tree_peak_growth_percent,
      kMaxGrowthPercent, first.first_turn, first.last_turn, last.first_turn, last.last_turn,
      first.samples, last.samples);
  std::printf("  tree RSS low   %8.1f MB -> %8.1f MB  (%+.1f %%; the same stretches)\n",
              Mb(first.tree_rss_min_kb), Mb(last.tree_rss_min_kb),
              GrowthPercent(first.tree_rss_min_kb, last.tree_rss_min_kb));
  std::printf("  (largest tree sample up to turn %d: %.1f MB; of the whole run: %.1f MB)\n",
              start.turn, Mb(figures.tree_peak_to_warmup_kb), Mb(figures.tree_peak_of_run_kb));
  std::printf("fds              main %d -> %d, engine %d -> %d\n", start.self_fds, end.self_fds,
              start.engine_fds, end.engine_fds);
}

// The handles of the main process at the start and at the end: after the pauses when the run
// made them, else at the turns themselves.
std::pair<int, int> ComparedFds(const LongRunOutcome& outcome, const LongRunFigures& figures) {
  const TurnReport& report = outcome.report;
  if (report.settled_start && report.settled_end) {
    const TreeSample& start = report.settled_start->tree;
    const TreeSample& end = report.settled_end->tree;
    std::printf("fds after pauses main %d -> %d, engine %d -> %d; main threads %d -> %d\n",
                start.self.fds, end.self.fds, start.descendants_fds(), end.descendants_fds(),
                start.self.threads, end.self.threads);
    return {start.self.fds, end.self.fds};
  }
  return {figures.start.self_fds, figures.end.self_fds};
}

}  // namespace

void PrintSamples(const LongRunOutcome& outcome) {
  const TurnReport& report = outcome.report;
  std::printf("%7s %7s %8s %8s %8s %4s %11s %8s %8s %7s %4s\n", "turn", "seconds", "main RSS",
              "main HWM", "heap", "thr", "engine RSS", "tree RSS", "tree PSS", "fds", "hist");
  for (const TurnSample& sample : report.samples) {
    const TreeSample& tree = sample.tree;
    std::printf("%7d %7.1f %7.1fM %7.1fM %7.1fM %4d %8.1fM/%zu %7.1fM %7.1fM %3d/%-3d %4d\n",
                sample.turn, sample.elapsed_s, Mb(tree.self.rss_kb), Mb(tree.self.hwm_kb),
                Mb(tree.self_heap_in_use_kb), tree.self.threads, Mb(tree.descendants_rss_kb()),
                tree.descendants.size(), Mb(tree.tree_rss_kb()), Mb(tree.tree_pss_kb()),
                tree.self.fds, tree.descendants_fds(), sample.history_entries);
  }
  std::printf("\n%13s %10s %10s %11s %9s %8s %8s\n", "turns", "tree low", "tree peak",
              "engine peak", "main RSS", "heap", "fds max");
  for (const Stretch& stretch : Stretches(report, outcome.stretch_turns)) {
    if (stretch.samples == 0) continue;
    std::printf("%6d-%-6d %9.1fM %9.1fM %10.1fM %8.1fM %7.1fM %8d\n", stretch.first_turn,
                stretch.last_turn, Mb(stretch.tree_rss_min_kb), Mb(stretch.tree_rss_max_kb),
                Mb(stretch.engine_rss_max_kb), Mb(stretch.self_rss_last_kb),
                Mb(stretch.heap_last_kb), stretch.self_fds_max);
  }
}

void PrintProcesses(const LongRunOutcome& outcome) {
  const TurnSample* start = StartSample(outcome);
  if (start == nullptr) return;
  const TurnSample& end = outcome.report.samples.back();
  for (const TurnSample* sample : {start, &end}) {
    std::printf("processes at turn %d:\n", sample->turn);
    std::vector<const ProcessFigures*> all = {&sample->tree.self};
    for (const ProcessFigures& child : sample->tree.descendants) all.push_back(&child);
    for (const ProcessFigures* process : all) {
      std::printf("  %7d %-16s RSS %7.1fM  HWM %7.1fM  PSS %7.1fM  threads %3d  fds %d\n",
                  process->pid, process->name.c_str(), Mb(process->rss_kb), Mb(process->hwm_kb),
                  Mb(process->pss_kb), process->threads, process->fds);
    }
  }
  // What changed in the main process, between the samples whose handles are compared.
  const TurnReport& report = outcome.report;
  const bool settled = report.settled_start && report.settled_end;
  const ProcessFigures& from = settled ? report.settled_start->tree.self : start->tree.self;
  const ProcessFigures& to = settled ? report.settled_end->tree.self : end.tree.self;
  std::printf("main process, %s:\n", settled ? "after the pauses" : "at the turns");
  Counts kinds;
  for (const std::string& target : from.fd_targets) ++kinds[FdKind(target)].first;
  for (const std::string& target : to.fd_targets) ++kinds[FdKind(target)].second;
  PrintChanged("handles on", kinds);
  Counts threads;
  for (const std::string& name : from.thread_names) ++threads[name].first;
  for (const std::string& name : to.thread_names) ++threads[name].second;
  PrintChanged("threads named", threads);
}

bool PrintSummary(const LongRunOutcome& outcome) {
  const TurnReport& report = outcome.report;
  std::vector<std::string> failures;
  std::printf("\n== long run: %s ==\n", outcome.mode.c_str());
  std::printf("turns            %d of %d%s\n", report.turns, outcome.turns_asked,
              report.stalled ? " (stalled)" : "");
  std::printf("elapsed          %.1f s, %.1f turns/s\n", report.elapsed_s,
              report.elapsed_s > 0 ? report.turns / report.elapsed_s : 0.0);
  std::printf(
      "pages            %d failed loads, %d on a wrong address, %d of %d checked "
      "without picture or style%s\n",
      report.failed_loads, report.wrong_pages, report.incomplete_pages, report.checked_pages,
      outcome.pages_count ? "" : " (timer mode: not judged)");
  if (report.stalled) failures.push_back("the run stalled");
  if (report.turns < outcome.turns_asked) failures.push_back("fewer turns than asked");
  if (outcome.pages_count && report.failed_loads + report.wrong_pages + report.incomplete_pages > 0)
    failures.push_back("pages did not load as they should");

  LongRunFigures figures;
  if (ComputeFigures(report, outcome.warmup_turns, outcome.stretch_turns, figures)) {
    PrintMemory(figures);
    if (figures.self_hwm_growth_percent > kMaxGrowthPercent)
      failures.push_back("the main process's peak memory grew by more than 10 %");
    if (figures.tree_peak_growth_percent > kMaxGrowthPercent)
      failures.push_back("the process tree's peak memory grew by more than 10 %");
    const auto [fds_start, fds_end] = ComparedFds(outcome, figures);
    if (fds_end > fds_start) failures.push_back("open file descriptors grew");
  } else {
    failures.push_back("no sample after the warm-up turns");
  }

  const std::string after_application =
      outcome.application_checked
          ? std::to_string(outcome.left_after_application.size()) + " after the application"
          : std::string("not checked after the application");
  std::printf("temporary files  %zu left after the window, %s\n", outcome.left_after_window.size(),
              after_application.c_str());
  PrintList("left after the window was destroyed:", outcome.left_after_window);
  PrintList("left after the application ended:", outcome.left_after_application);
  if (!outcome.left_after_window.empty() || !outcome.left_after_application.empty())
    failures.push_back("temporary files were left behind");

  PrintList("problems seen (the first few):", report.problems);
  PrintList("FAILED:", failures);
  if (failures.empty()) std::printf("PASSED\n");
  return failures.empty();
}

}  // namespace ebook::bench
