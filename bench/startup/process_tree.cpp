#include "process_tree.h"

#include "proc_text.h"

#include <dirent.h>

#include <cstdlib>
#include <sstream>

namespace ebook::bench {
namespace {

std::optional<pid_t> PidFromName(const char* name) {
  char* end = nullptr;
  const long pid = std::strtol(name, &end, 10);
  if (end == name || *end != '\0' || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::optional<pid_t> ParentFromStat(std::string_view stat) {
  // "pid (name) state ppid ...": the name may hold blanks and parentheses of its own.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(stat.substr(name_end + 1))};
  std::string state;
  long parent = -1;
  if (!(fields >> state >> parent) || parent < 0) return std::nullopt;
  return static_cast<pid_t>(parent);
}

std::optional<ProcessMemory> MemoryFromStatus(std::string_view status) {
  const std::optional<long> rss = NumberField(status, "VmRSS");
  const std::optional<long> hwm = NumberField(status, "VmHWM");
  if (!rss || !hwm) return std::nullopt;
  return ProcessMemory{*rss, *hwm};
}

ProcessTreeSampler::ProcessTreeSampler(pid_t ancestor, std::string proc_root)
    : ancestor_(ancestor), proc_root_(std::move(proc_root)) {}

std::optional<std::string> ProcessTreeSampler::Read(pid_t pid, const char* file) const {
  return ReadProcText(proc_root_ + "/" + std::to_string(pid) + "/" + file);
}

void ProcessTreeSampler::Sample() {
  // Newcomers with their parents; pids already placed are not read again.
  std::map<pid_t, pid_t> parent_of;
  if (DIR* folder = opendir(proc_root_.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::optional<pid_t> pid = PidFromName(entry->d_name);
      if (!pid || *pid == ancestor_ || tree_.count(*pid) || outside_.count(*pid)) continue;
      const std::optional<std::string> stat = Read(*pid, "stat");
      const std::optional<pid_t> parent = stat ? ParentFromStat(*stat) : std::nullopt;
      if (parent) parent_of[*pid] = *parent;
    }
    closedir(folder);
  }
  // A child may be listed before its parent: place them until nothing changes.
  for (bool placed = true; placed;) {
    placed = false;
    for (auto it = parent_of.begin(); it != parent_of.end();) {
      const pid_t parent = it->second;
      if (parent == ancestor_ || tree_.count(parent)) {
        tree_.insert(it->first);
        placed = true;
        it = parent_of.erase(it);
      } else if (parent == 0 || outside_.count(parent)) {
        outside_.insert(it->first);
        placed = true;
        it = parent_of.erase(it);
      } else {
        ++it;  // its parent was not listed yet; decided at a later sample
      }
    }
  }

  long rss_sum_kb = 0;
  for (const pid_t pid : tree_) {
    const std::optional<std::string> status = Read(pid, "status");
    const std::optional<ProcessMemory> memory = status ? MemoryFromStatus(*status) : std::nullopt;
    if (!memory) continue;
    rss_sum_kb += memory->rss_kb;
    last_hwm_kb_[pid] = memory->hwm_kb;
  }
  peak_rss_sum_kb_ = std::max(peak_rss_sum_kb_, rss_sum_kb);
}

long ProcessTreeSampler::hwm_sum_kb() const {
  long sum = 0;
  for (const auto& [pid, hwm] : last_hwm_kb_) sum += hwm;
  return sum;
}

long ProcessTreeSampler::hwm_kb(pid_t pid) const {
  const auto it = last_hwm_kb_.find(pid);
  return it == last_hwm_kb_.end() ? 0 : it->second;
}

std::vector<pid_t> ProcessTreeSampler::LivingMembers() const {
  std::vector<pid_t> living;
  for (const pid_t pid : tree_) {
    const std::optional<std::string> stat = Read(pid, "stat");
    const std::optional<pid_t> parent = stat ? ParentFromStat(*stat) : std::nullopt;
    if (parent && (*parent == ancestor_ || tree_.count(*parent))) living.push_back(pid);
  }
  return living;
}

}  // namespace ebook::bench
