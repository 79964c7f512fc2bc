#include "long_run_figures.h"

#include <algorithm>

namespace ebook::bench {
namespace {

MemoryPoint PointOf(const TurnSample& sample) {
  MemoryPoint point;
  point.turn = sample.turn;
  point.self_rss_kb = sample.tree.self.rss_kb;
  point.self_hwm_kb = sample.tree.self.hwm_kb;
  point.heap_kb = sample.tree.self_heap_in_use_kb;
  point.engine_rss_kb = sample.tree.descendants_rss_kb();
  point.tree_rss_kb = sample.tree.tree_rss_kb();
  point.tree_pss_kb = sample.tree.tree_pss_kb();
  point.self_fds = sample.tree.self.fds;
  point.engine_fds = sample.tree.descendants_fds();
  point.engine_processes = sample.tree.descendants.size();
  return point;
}

void Add(Stretch& stretch, const TurnSample& sample) {
  const long tree = sample.tree.tree_rss_kb();
  if (stretch.samples == 0) {
    stretch.first_turn = sample.turn;
    stretch.tree_rss_min_kb = tree;
  }
  ++stretch.samples;
  stretch.last_turn = sample.turn;
  stretch.tree_rss_min_kb = std::min(stretch.tree_rss_min_kb, tree);
  stretch.tree_rss_max_kb = std::max(stretch.tree_rss_max_kb, tree);
  stretch.engine_rss_max_kb = std::max(stretch.engine_rss_max_kb, sample.tree.descendants_rss_kb());
  stretch.self_rss_last_kb = sample.tree.self.rss_kb;
  stretch.heap_last_kb = sample.tree.self_heap_in_use_kb;
  stretch.self_fds_max = std::max(stretch.self_fds_max, sample.tree.self.fds);
}

Stretch StretchBetween(const TurnReport& report, int first_turn, int last_turn) {
  Stretch stretch;
  for (const TurnSample& sample : report.samples)
    if (sample.turn >= first_turn && sample.turn <= last_turn) Add(stretch, sample);
  return stretch;
}

}  // namespace

double GrowthPercent(long from, long to) {
  return from <= 0 ? 0.0 : 100.0 * static_cast<double>(to - from) / static_cast<double>(from);
}

bool ComputeFigures(const TurnReport& report, int warmup_turns, int stretch_turns,
                    LongRunFigures& figures) {
  const auto start = std::find_if(report.samples.begin(), report.samples.end(),
                                  [&](const TurnSample& s) { return s.turn >= warmup_turns; });
  if (start == report.samples.end()) return false;
  const TurnSample& end = report.samples.back();
  figures.start = PointOf(*start);
  figures.end = PointOf(end);

  const int length = std::min(stretch_turns, (end.turn - start->turn) / 2);
  figures.start_stretch = StretchBetween(report, start->turn, start->turn + length);
  figures.end_stretch = StretchBetween(report, end.turn - length, end.turn);
  for (const TurnSample& sample : report.samples) {
    const long tree = sample.tree.tree_rss_kb();
    figures.tree_peak_of_run_kb = std::max(figures.tree_peak_of_run_kb, tree);
    if (sample.turn <= start->turn)
      figures.tree_peak_to_warmup_kb = std::max(figures.tree_peak_to_warmup_kb, tree);
  }
  figures.self_hwm_growth_percent =
      GrowthPercent(figures.start.self_hwm_kb, figures.end.self_hwm_kb);
  figures.tree_peak_growth_percent =
      GrowthPercent(figures.start_stretch.tree_rss_max_kb, figures.end_stretch.tree_rss_max_kb);
  return true;
}

std::vector<Stretch> Stretches(const TurnReport& report, int stretch_turns) {
  std::vector<Stretch> stretches;
  for (const TurnSample& sample : report.samples) {
    const size_t index =
        sample.turn <= 0 ? 0 : static_cast<size_t>((sample.turn - 1) / stretch_turns);
    if (stretches.size() <= index) stretches.resize(index + 1);
    Add(stretches[index], sample);
  }
  return stretches;
}

}  // namespace ebook::bench
