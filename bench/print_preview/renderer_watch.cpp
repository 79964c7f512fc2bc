#include "renderer_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "proc_text.h"

namespace ebook::bench {

namespace {

// Whether one of the arguments is `flag`. They are separated by NUL bytes, or by blanks in a
// process title that Chromium rewrote.
bool HasArgument(std::string_view command_line, std::string_view flag) {
  size_t at = 0;
  while (at < command_line.size()) {
    size_t end = command_line.find_first_of(std::string_view("\0 ", 2), at);
    if (end == std::string_view::npos) end = command_line.size();
    if (command_line.substr(at, end - at) == flag) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool IsPageProcess(std::string_view command_line, std::string_view parent_command_line) {
  if (HasArgument(command_line, "--type=renderer")) return true;
  // Qt's engine leaves the zygote's command line to the page processes it forks.
  return HasArgument(command_line, "--type=zygote") && command_line == parent_command_line;
}

RendererWatch::RendererWatch(pid_t ancestor, int sample_ms) : tree_(ancestor) {
  SampleOnce();
  thread_ = std::thread([this, sample_ms] {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(sample_ms));
      SampleOnce();
    }
  });
}

RendererWatch::~RendererWatch() {
  stop_ = true;
  thread_.join();
}

void RendererWatch::SampleOnce() {
  std::lock_guard lock(mutex_);
  tree_.Sample();
  for (const pid_t pid : tree_.LivingMembers()) {
    if (renderers_.count(pid) || others_.count(pid)) continue;
    const std::string folder = "/proc/" + std::to_string(pid);
    const std::optional<std::string> line = ReadProcText(folder + "/cmdline");
    const std::optional<std::string> stat = ReadProcText(folder + "/stat");
    const std::optional<pid_t> parent = stat ? ParentFromStat(*stat) : std::nullopt;
    if (!line || !parent) continue;
    const std::optional<std::string> parent_line =
        ReadProcText("/proc/" + std::to_string(*parent) + "/cmdline");
    (IsPageProcess(*line, parent_line.value_or("")) ? renderers_ : others_).insert(pid);
  }
  for (const pid_t pid : renderers_)
    renderer_peak_kb_ = std::max(renderer_peak_kb_, tree_.hwm_kb(pid));
}

void RendererWatch::ResetPeaks() {
  std::lock_guard lock(mutex_);
  for (const pid_t pid : renderers_) {
    const std::string path = "/proc/" + std::to_string(pid) + "/clear_refs";
    const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) continue;
    // "5" resets the peak resident size to the present one.
    [[maybe_unused]] const ssize_t written = ::write(file, "5", 1);
    ::close(file);
  }
  renderer_peak_kb_ = 0;
}

long RendererWatch::renderer_peak_kb() {
  SampleOnce();
  std::lock_guard lock(mutex_);
  return renderer_peak_kb_;
}

int RendererWatch::renderers_seen() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(renderers_.size());
}

}  // namespace ebook::bench
