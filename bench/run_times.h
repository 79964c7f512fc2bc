#pragma once
// Keeps the time of every benchmark while it prints them as usual, so that a benchmark program can
// end with the ratios between its own runs, all measured in one run of the program.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ebook::bench {

class RunTimes : public benchmark::ConsoleReporter {
 public:
  RunTimes();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Wall-clock seconds per iteration of the benchmark registered as `name`: the median when it was
  // repeated, otherwise its single run. Nothing when it was filtered out or failed.
  std::optional<double> seconds(const std::string& name) const;
  // seconds(numerator) / seconds(denominator), when both were measured.
  std::optional<double> ratio(const std::string& numerator, const std::string& denominator) const;

 private:
  std::map<std::string, double> single_;
  std::map<std::string, double> median_;
};

// "1.23 ms", "456 ns", ...
std::string FormatSeconds(double seconds);

// One line of the summary: numerator / denominator as a factor or a percentage, with its target
// and whether it is met.
enum class RatioForm { kFactor, kPercent };
enum class Bound { kBelow, kAtMost, kAtLeast };
struct RatioTarget {
  Bound bound;
  double value;
};
void PrintRatio(const RunTimes& times, const std::string& label, const std::string& numerator,
                const std::string& denominator, RatioForm form, RatioTarget target);

}  // namespace ebook::bench
