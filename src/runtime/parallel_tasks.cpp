/*
 * Hands out task numbers from a shared atomic counter to a small pool of threads and joins them
 * before returning.
 */
#include "runtime/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "os/usable_cores.h"

namespace ebook {

bool RunTasks(size_t count, const std::function<bool(size_t)>& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i = next++; i < count && !failed; i = next++) {
      if (!task(i)) failed = true;
    }
  };
  const size_t threads = std::min<size_t>({count, UsableCores(), 16});
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too, so one usable core starts no thread.
  for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  return !failed;
}

}  // namespace ebook
