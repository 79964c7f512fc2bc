#pragma once
// Jobs done on several threads whose results are taken one by one in the jobs' order, with the
// work in flight bounded by a budget: the builder deflates records on every core and still writes
// them in their fixed order, holding only a bounded part of the book at a time.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ebook {

struct OrderedWorkLimits {
  unsigned threads = 1;  // workers besides the calling thread, at least one
  // Job i is started only while the costs of the jobs started and not yet taken, its own
  // included, stay within this; a job that alone passes it starts when nothing else is in flight.
  size_t budget = 0;
};

// Runs make(i) for i = 0 .. count-1 on worker threads and hands each result to take(i, result)
// on the calling thread, in the order of i. Jobs start in the order of i as well, so the next
// result to take is never kept waiting behind jobs started after it. An exception from make()
// reaches the caller when its result's turn comes; one from take() stops the workers first.
template <class Result>
void RunInOrder(size_t count, const OrderedWorkLimits& limits,
                const std::function<size_t(size_t)>& cost,
                const std::function<Result(size_t)>& make,
                const std::function<void(size_t, Result&)>& take) {
  struct Done {
    std::optional<Result> result;
    std::exception_ptr failure;
  };
  std::mutex mutex;
  std::condition_variable may_start;
  std::condition_variable finished;
  size_t next_to_start = 0;
  size_t in_flight = 0;
  bool stop = false;
  std::map<size_t, Done> done;

  const auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      may_start.wait(lock, [&] {
        return stop || next_to_start == count || in_flight == 0 ||
               in_flight + cost(next_to_start) <= limits.budget;
      });
      if (stop || next_to_start == count) return;
      const size_t job = next_to_start++;
      in_flight += cost(job);
      lock.unlock();
      Done outcome;
      try {
        outcome.result.emplace(make(job));
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      lock.lock();
      done.emplace(job, std::move(outcome));
      finished.notify_all();
    }
  };

  std::vector<std::thread> workers;
  const size_t worker_count = std::min<size_t>(std::max(1u, limits.threads), count);
  // Joins the workers however this function is left.
  struct Joiner {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    bool& stop;
    std::condition_variable& may_start;
    ~Joiner() {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      may_start.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } joiner{workers, mutex, stop, may_start};
  for (size_t i = 0; i < worker_count; ++i) workers.emplace_back(work);

  for (size_t job = 0; job < count; ++job) {
    Done outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done.count(job) != 0; });
      auto it = done.find(job);
      outcome = std::move(it->second);
      done.erase(it);
    }
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    take(job, *outcome.result);
    outcome.result.reset();  // its memory goes before the budget is given back
    {
      const std::lock_guard<std::mutex> lock(mutex);
      in_flight -= cost(job);
    }
    may_start.notify_all();
  }
}

}  // namespace ebook
