#pragma once
// What this process and the processes it started (the web engine's helpers) hold at one moment,
// read from /proc.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook::bench {

struct ProcessFigures {
  pid_t pid = 0;
  std::string name;  // comm, e.g. "QtWebEngineProc"
  long rss_kb = 0;   // VmRSS
  long hwm_kb = 0;   // VmHWM
  long pss_kb = 0;   // Pss of smaps_rollup; 0 when the kernel does not give it
  int threads = 0;   // Threads
  int fds = 0;       // entries of /proc/<pid>/fd
  // What the handles are open on (readlink of each), this process only: "socket:[123]", ...
  std::vector<std::string> fd_targets;
  // The names of the threads, this process only.
  std::vector<std::string> thread_names;
};

struct TreeSample {
  ProcessFigures self;
  // What this process's malloc hands out now (all arenas, mapped blocks included): a growth here
  // is memory still held; RSS that grows without it is kept by the allocator or outside malloc.
  long self_heap_in_use_kb = 0;
  std::vector<ProcessFigures> descendants;

  long descendants_rss_kb() const;
  long tree_rss_kb() const { return self.rss_kb + descendants_rss_kb(); }
  // Resident memory with shared pages divided among the processes that share them: the sum of RSS
  // counts the engine's shared libraries once per helper.
  long tree_pss_kb() const;
  int descendants_fds() const;
};

// This process and every descendant of it (children of children included: the engine's renderers
// are children of its zygote). A process that ends while it is read is left out.
TreeSample SampleProcessTree();

// A handle's target without its inode number, to group handles by kind: "socket:[123]" gives
// "socket"; "anon_inode:[eventfd]" and "/memfd:x (deleted)" stay as they are.
std::string FdKind(std::string_view target);
// The parent's pid from the text of /proc/<pid>/stat.
std::optional<pid_t> ParentFromStat(std::string_view stat);

}  // namespace ebook::bench
