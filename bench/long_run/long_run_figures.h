#pragma once
// The figures of a long run, from its samples: memory and handles at the start (caches warm) and
// at the end, and the peaks of comparable stretches of the run.

#include <cstddef>
#include <vector>

#include "page_turner.h"

namespace ebook::bench {

// Allowed growth of peak memory from the start to the end of the run.
inline constexpr double kMaxGrowthPercent = 10.0;

struct MemoryPoint {
  int turn = 0;
  long self_rss_kb = 0;
  long self_hwm_kb = 0;    // the main process's peak so far (the kernel's, not sampled)
  long heap_kb = 0;        // the main process's malloc in use
  long engine_rss_kb = 0;  // the sum over the engine's processes
  long tree_rss_kb = 0;
  long tree_pss_kb = 0;
  int self_fds = 0;
  int engine_fds = 0;
  size_t engine_processes = 0;
};

// The samples of one stretch of turns.
struct Stretch {
  int first_turn = 0;
  int last_turn = 0;
  size_t samples = 0;
  long tree_rss_min_kb = 0;
  long tree_rss_max_kb = 0;
  long engine_rss_max_kb = 0;
  long self_rss_last_kb = 0;
  long heap_last_kb = 0;
  int self_fds_max = 0;
};

struct LongRunFigures {
  MemoryPoint start;  // the first sample at or after the warm-up turns
  MemoryPoint end;    // the last sample
  // The tree's RSS is only sampled, and the engine's renderer swings by tens of MB between its
  // garbage collections: its peak at the start is the largest sample of the stretch of `stretch`
  // turns after the warm-up, its peak at the end that of the last stretch as long.
  Stretch start_stretch;
  Stretch end_stretch;
  double self_hwm_growth_percent = 0;
  double tree_peak_growth_percent = 0;
  // For comparison: the largest sample up to the warm-up turn and of the whole run.
  long tree_peak_to_warmup_kb = 0;
  long tree_peak_of_run_kb = 0;
};

double GrowthPercent(long from, long to);

// False when the run has no sample at or after `warmup_turns`. The stretches are shortened when
// the run is too short for two of `stretch_turns` after the warm-up.
bool ComputeFigures(const TurnReport& report, int warmup_turns, int stretch_turns,
                    LongRunFigures& figures);

// The run cut into stretches of `stretch_turns` from turn 0 (the sample at 0 goes with the first).
std::vector<Stretch> Stretches(const TurnReport& report, int stretch_turns);

}  // namespace ebook::bench
