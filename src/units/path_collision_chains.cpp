#include "path_collision_chains.h"

#include <algorithm>
#include <numeric>

#include "file_helpers.h"

namespace ebook {

std::string ResolvedPathKey(std::string_view name) {
  const std::string path = ToSlashes(name);
  std::string key;
  key.reserve(path.size());
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::string_view piece = std::string_view(path).substr(begin, end - begin);
    if (!piece.empty() && piece != ".") {
      if (!key.empty()) key += '\0';
      key += piece;
    }
    begin = end + 1;
  }
  return key;
}

namespace {

// `folder` is `path` itself or one of its folders.
bool IsPathOrFolderOf(const std::string& folder, const std::string& path) {
  if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '\0';
}

size_t Root(std::vector<size_t>& parent, size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

std::vector<std::vector<size_t>> PathCollisionChains(const std::vector<std::string_view>& names) {
  const size_t count = names.size();
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = ResolvedPathKey(names[i]);
  // With NUL, the smallest byte, between pieces, a path's folders sort before it and everything
  // below a folder sorts right after it: the nearest folder (or equal path) of each path is on
  // top of a stack of the paths that enclose the one before it.
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<size_t> parent(count);
  std::iota(parent.begin(), parent.end(), size_t{0});
  std::vector<size_t> enclosing;
  for (const size_t i : order) {
    while (!enclosing.empty() && !IsPathOrFolderOf(keys[enclosing.back()], keys[i]))
      enclosing.pop_back();
    if (!enclosing.empty()) parent[Root(parent, i)] = Root(parent, enclosing.back());
    enclosing.push_back(i);
  }
  std::vector<std::vector<size_t>> chains;
  std::vector<size_t> chain_of_root(count, count);
  for (size_t i = 0; i < count; ++i) {
    const size_t root = Root(parent, i);
    if (chain_of_root[root] == count) {
      chain_of_root[root] = chains.size();
      chains.emplace_back();
    }
    chains[chain_of_root[root]].push_back(i);
  }
  return chains;
}

}  // namespace ebook
