#pragma once
// Which records of an extraction may be written at the same time. Two records touch each other's
// files only when they are written to one path or one's path is a folder of the other's; such
// records stay in one chain, written one after the other in archive order, so that the folder
// tree and the skipped records come out as from a single writer. Separate chains share at most
// folders that both create, which either may create first.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The pieces of a record name's path below the extraction folder, as the file system resolves
// them (empty and "." pieces dropped), joined by NUL bytes, which no written name holds.
std::string ResolvedPathKey(std::string_view name);

// Groups the indices of `names` into chains: records linked by a shared path or a folder of one
// being the other's path, directly or through other records, are in one chain. Each chain lists
// its indices in ascending order; the chains are ordered by their first index.
std::vector<std::vector<size_t>> PathCollisionChains(const std::vector<std::string_view>& names);

}  // namespace ebook
