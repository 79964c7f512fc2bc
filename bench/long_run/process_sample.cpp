#include "process_sample.h"

#include "proc_text.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace ebook::bench {
namespace {

std::optional<std::string> ReadProcFile(pid_t pid, const char* file) {
  return ReadProcText("/proc/" + std::to_string(pid) + "/" + file);
}

std::optional<pid_t> PidFromName(const char* name) {
  char* end = nullptr;
  const long pid = std::strtol(name, &end, 10);
  if (end == name || *end != '\0' || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// The handles' targets; for this process without the listing's own handle.
std::vector<std::string> FdTargets(pid_t pid, int& count) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd";
  std::vector<std::string> targets;
  count = 0;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return targets;
  const bool self = pid == getpid();
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    if (self && std::atoi(entry->d_name) == dirfd(folder)) continue;
    ++count;
    if (!self) continue;
    char target[512];
    const std::string link = path + "/" + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    targets.emplace_back(target, length > 0 ? static_cast<size_t>(length) : 0);
  }
  closedir(folder);
  return targets;
}

std::optional<ProcessFigures> ReadFigures(pid_t pid) {
  const std::optional<std::string> status = ReadProcFile(pid, "status");
  if (!status) return std::nullopt;
  const std::optional<long> rss = NumberField(*status, "VmRSS");
  const std::optional<long> hwm = NumberField(*status, "VmHWM");
  if (!rss || !hwm) return std::nullopt;  // a zombie has no memory left
  ProcessFigures figures;
  figures.pid = pid;
  figures.rss_kb = *rss;
  figures.hwm_kb = *hwm;
  if (const std::optional<std::string> comm = ReadProcFile(pid, "comm"))
    figures.name = comm->substr(0, comm->find('\n'));
  if (const std::optional<std::string> rollup = ReadProcFile(pid, "smaps_rollup"))
    figures.pss_kb = NumberField(*rollup, "Pss").value_or(0);
  figures.threads = static_cast<int>(NumberField(*status, "Threads").value_or(0));
  figures.fd_targets = FdTargets(pid, figures.fds);
  return figures;
}

std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(path + "/" + entry->d_name + "/comm");
    std::string name;
    if (std::getline(in, name)) names.push_back(name);
  }
  closedir(folder);
  return names;
}

}  // namespace

std::string FdKind(std::string_view target) {
  const size_t bracket = target.find(":[");
  if (bracket == std::string_view::npos || target.back() != ']') return std::string(target);
  const std::string_view inside = target.substr(bracket + 2, target.size() - bracket - 3);
  const bool number = !inside.empty() && inside.find_first_not_of("0123456789") == inside.npos;
  return std::string(number ? target.substr(0, bracket) : target);
}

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

long TreeSample::descendants_rss_kb() const {
  long sum = 0;
  for (const ProcessFigures& process : descendants) sum += process.rss_kb;
  return sum;
}

long TreeSample::tree_pss_kb() const {
  long sum = self.pss_kb;
  for (const ProcessFigures& process : descendants) sum += process.pss_kb;
  return sum;
}

int TreeSample::descendants_fds() const {
  int sum = 0;
  for (const ProcessFigures& process : descendants) sum += process.fds;
  return sum;
}

TreeSample SampleProcessTree() {
  std::multimap<pid_t, pid_t> children_of;
  if (DIR* folder = opendir("/proc")) {
    while (const dirent* entry = readdir(folder)) {
      const std::optional<pid_t> pid = PidFromName(entry->d_name);
      if (!pid) continue;
      const std::optional<std::string> stat = ReadProcFile(*pid, "stat");
      if (const std::optional<pid_t> parent = stat ? ParentFromStat(*stat) : std::nullopt)
        children_of.emplace(*parent, *pid);
    }
    closedir(folder);
  }

  TreeSample sample;
  const pid_t self = getpid();
  sample.self = ReadFigures(self).value_or(ProcessFigures{});
  sample.self.thread_names = ThreadNames(self);
  const struct mallinfo2 heap = mallinfo2();
  sample.self_heap_in_use_kb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
  // Down from this process. The listing is not one instant: a pid reused while it was read could
  // close a loop, so each pid is visited once.
  std::vector<pid_t> pending = {self};
  std::set<pid_t> visited = {self};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto [first, last] = children_of.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (!visited.insert(it->second).second) continue;
      pending.push_back(it->second);
      if (std::optional<ProcessFigures> figures = ReadFigures(it->second))
        sample.descendants.push_back(std::move(*figures));
    }
  }
  return sample;
}

}  // namespace ebook::bench
