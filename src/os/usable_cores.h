#pragma once
// How many threads work that fills the processor should start.

#include <cstddef>

namespace ebook {

// The cores this process may run on (taskset, a container's share, cgroup cpusets), not all the
// machine has; at least 1.
size_t UsableCores();

}  // namespace ebook
