#pragma once
// The memory of a program together with every process it starts (the web engine runs its pages
// in helper processes), seen through /proc while they run.

#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ebook::bench {

// The parent's pid from the text of /proc/<pid>/stat, or nothing when the text is not one.
std::optional<pid_t> ParentFromStat(std::string_view stat);

struct ProcessMemory {
  long rss_kb = 0;  // VmRSS: resident now
  long hwm_kb = 0;  // VmHWM: the most it has been resident
};
// VmRSS and VmHWM from the text of /proc/<pid>/status; nothing for a process without memory (a
// zombie, a kernel thread).
std::optional<ProcessMemory> MemoryFromStatus(std::string_view status);

// Follows the descendants of one process. Each Sample() finds the processes that appeared since
// the last one and reads the memory of all that are still there.
class ProcessTreeSampler {
 public:
  explicit ProcessTreeSampler(pid_t ancestor, std::string proc_root = "/proc");

  void Sample();

  // The largest sum of VmRSS over the tree in one sample.
  long peak_rss_sum_kb() const { return peak_rss_sum_kb_; }
  // The sum over every process seen of the last VmHWM read from it. Peaks of different processes
  // may come at different times, so this is an upper bound of the tree's peak.
  long hwm_sum_kb() const;
  // The last VmHWM read of one process (0 when never read).
  long hwm_kb(pid_t pid) const;
  size_t processes_seen() const { return tree_.size(); }
  // The processes of the tree that still run under a parent of the tree (a pid that ended may
  // have been given to another process since).
  std::vector<pid_t> LivingMembers() const;

 private:
  std::optional<std::string> Read(pid_t pid, const char* file) const;

  pid_t ancestor_;
  std::string proc_root_;
  std::set<pid_t> tree_;
  // Pids seen outside the tree once: a process never moves into another's tree.
  std::set<pid_t> outside_;
  std::map<pid_t, long> last_hwm_kb_;
  long peak_rss_sum_kb_ = 0;
};

}  // namespace ebook::bench
