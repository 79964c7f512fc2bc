#pragma once
// Runs numbered tasks on a few threads, largest-first order being the caller's affair. The first
// task that fails stops the others from starting.

#include <cstddef>
#include <functional>

namespace ebook {

// False when a task returned false (the rest may not have run).
bool RunTasks(size_t count, const std::function<bool(size_t)>& task);

}  // namespace ebook
