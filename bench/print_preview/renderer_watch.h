#pragma once
// The memory of the web engine's page processes ("--type=renderer") below one process, sampled
// from /proc on a thread of its own while the process under watch works.

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "process_tree.h"

namespace ebook::bench {

class RendererWatch {
 public:
  explicit RendererWatch(pid_t ancestor, int sample_ms = 10);
  ~RendererWatch();
  RendererWatch(const RendererWatch&) = delete;
  RendererWatch& operator=(const RendererWatch&) = delete;

  // Sets the kernel's peak of every living page process back to its present size, so that the
  // next peak is that of what follows (/proc/<pid>/clear_refs).
  void ResetPeaks();
  // The largest VmHWM of one page process since the start or the last ResetPeaks, as last read.
  long renderer_peak_kb();
  int renderers_seen();

 private:
  void SampleOnce();

  ProcessTreeSampler tree_;
  std::set<pid_t> renderers_;
  std::set<pid_t> others_;
  long renderer_peak_kb_ = 0;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Whether a process is a page process of Chromium or of Qt's engine, from its /proc/<pid>/cmdline
// and its parent's.
bool IsPageProcess(std::string_view command_line, std::string_view parent_command_line);

}  // namespace ebook::bench
