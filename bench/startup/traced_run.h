#pragma once
// One start of a program that reports its first page on stderr: the wall time from its start to
// that line, and the memory of its whole process tree until the last of it has ended.

#include <map>
#include <string>
#include <vector>

namespace ebook::bench {

struct TraceOptions {
  // Environment entries set for the program on top of the driver's own.
  std::map<std::string, std::string> environment;
  int sample_ms = 5;
  // The program is killed when it has not ended by then.
  int timeout_ms = 60000;
};

struct TracedRun {
  bool reported = false;
  // From just before the program was started to the report's line on the pipe.
  double seconds_to_report = 0;
  // What the line said.
  long long reported_ms = -1;
  std::string address;
  int width = 0;
  int height = 0;
  // Memory of the program's tree (see ProcessTreeSampler).
  long peak_rss_sum_kb = 0;
  long hwm_sum_kb = 0;
  long main_max_rss_kb = 0;  // from wait4, exact
  size_t processes = 0;
  int exit_status = -1;      // -1: killed or ended by a signal
  std::string other_output;  // every other line of stderr
};

// Runs `arguments[0]` (a path, not looked up) with its stdout on /dev/null. The driver must be the
// subreaper of its descendants (see BecomeSubreaper) so that helpers whose parent ended are still
// counted and waited for.
TracedRun RunTraced(const std::vector<std::string>& arguments, const TraceOptions& options);

// Orphaned descendants are handed to this process instead of init.
bool BecomeSubreaper();

}  // namespace ebook::bench
