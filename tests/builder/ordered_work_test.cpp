// Work done on several threads is taken in its order, within its budget.
#include "ebook-build/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace ebook {
namespace {

// Drives RunInOrder through its three callbacks: one names a job's cost, one does the job on a
// worker thread, and one takes the results in job order. The braces hold the number of threads and
// the budget for work in flight. The callbacks record what they see in locals of the test, which
// are read once the call has returned or thrown. The tests cover the order of taking, the budget,
// and failures on either side.
TEST(OrderedWork, ResultsAreTakenInOrderWhenLaterJobsFinishFirst) {
  // Job 0 ends only once job 3 has ended.
  std::promise<void> third_done;
  std::shared_future<void> third = third_done.get_future().share();
  std::vector<size_t> finished;
  std::mutex finished_mutex;
  std::vector<size_t> taken;
  RunInOrder<size_t>(
      6, {4, 100}, [](size_t) { return size_t{1}; },
      [&](size_t i) {
        // Job 0 holds one of the four threads until job 3 is done, so jobs 1 to 3 must be started
        // while it waits. Their cost allows it: four jobs of 1 against a budget of 100.
        if (i == 0) third.wait();
        {
          // Several workers append here, and a vector has no locking of its own.
          const std::lock_guard<std::mutex> lock(finished_mutex);
          finished.push_back(i);
        }
        // Comes after the push above, so job 3 is already in `finished` when job 0 wakes up; that
        // keeps 0 from ever being the first entry.
        if (i == 3) third_done.set_value();
        return i * 10;
      },
      [&](size_t i, size_t& result) {
        EXPECT_EQ(result, i * 10);
        taken.push_back(i);
      });
  EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  ASSERT_FALSE(finished.empty());
  EXPECT_NE(finished.front(), 0u) << "the fixture must finish a later job first";
}

TEST(OrderedWork, KeepsTheWorkInFlightWithinTheBudget) {
  // Costs in bytes; the job of 50 is larger than the whole budget of 20.
  const std::vector<size_t> costs{5, 5, 5, 5, 5, 50, 5, 5, 1, 1, 1, 1, 1, 1, 1, 10, 10};
  std::atomic<size_t> in_flight{0};
  std::atomic<size_t> most{0};
  std::atomic<bool> large_job_alone{true};
  RunInOrder<int>(
      costs.size(), {8, 20}, [&](size_t i) { return costs[i]; },
      [&](size_t i) {
        // The sum includes this job and those whose results still wait to be taken, since a cost
        // is only given back in the last callback.
        const size_t now = in_flight += costs[i];
        size_t seen = most;
        // Raises `most` to `now`. A failed exchange reloads `seen`, so the loop ends as soon as
        // another thread has stored a value at least as large.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Only the large job can clear this flag, when it starts beside others. A job started
        // beside it later would show as a maximum above 50.
        if (costs[i] == 50 && now != 50) large_job_alone = false;
        return 0;
      },
      [&](size_t i, int&) { in_flight -= costs[i]; });
  EXPECT_TRUE(large_job_alone) << "a job past the budget runs with nothing beside it";
  // The budget bounds everything but that job.
  EXPECT_LE(most, 50u);
  EXPECT_EQ(in_flight, 0u);
}

TEST(OrderedWork, MostInFlightWithoutALargeJobIsTheBudget) {
  std::atomic<size_t> in_flight{0};
  std::atomic<size_t> most{0};
  // The costs run 1, 2, 3, 4 and round again, so eight neighbouring jobs cost 20. The budget of 12
  // is therefore reached before the eight threads are all busy.
  RunInOrder<int>(
      200, {8, 12}, [](size_t i) { return size_t{1} + i % 4; },
      [&](size_t i) {
        const size_t now = in_flight += 1 + i % 4;
        size_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        return 0;
      },
      [&](size_t i, int&) { in_flight -= 1 + i % 4; });
  EXPECT_LE(most, 12u);
}

TEST(OrderedWork, AFailedJobReachesTheCallerAtItsTurn) {
  std::vector<size_t> taken;
  EXPECT_THROW(RunInOrder<int>(
                   50, {4, 1000}, [](size_t) { return size_t{1}; },
                   [](size_t i) {
                     // Thrown on a worker, but rethrown to the caller only when job 7's turn
                     // comes: results 0 to 6 are taken first, which makes the seven counted below.
                     if (i == 7) throw std::runtime_error("job 7");
                     return 0;
                   },
                   [&](size_t i, int&) { taken.push_back(i); }),
               std::runtime_error);
  EXPECT_EQ(taken.size(), 7u) << "the results before it were taken";
}

TEST(OrderedWork, AFailureWhileTakingStopsTheWorkers) {
  std::atomic<size_t> made{0};
  EXPECT_THROW(RunInOrder<int>(
                   100000, {4, 8}, [](size_t) { return size_t{1}; },
                   [&](size_t) {
                     ++made;
                     return 0;
                   },
                   [](size_t i, int&) {
                     if (i == 3) throw std::runtime_error("disk full");
                   }),
               std::runtime_error);
  // With a budget of 8 and a cost of 1 each, about a dozen jobs can have started when taking
  // result 3 fails. The limit of 100 leaves room and is still far from 100000.
  EXPECT_LT(made, 100u) << "no work goes on after the failure";
}

}  // namespace
}  // namespace ebook
