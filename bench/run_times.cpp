#include "run_times.h"

#include <unistd.h>

#include <cstdio>

namespace ebook::bench {
namespace {

benchmark::ConsoleReporter::OutputOptions ConsoleOptions() {
  return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                               : benchmark::ConsoleReporter::OO_Tabular;
}

double SecondsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

}  // namespace

RunTimes::RunTimes() : benchmark::ConsoleReporter(ConsoleOptions()) {}

void RunTimes::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const std::string& name = run.run_name.function_name;
    if (run.run_type == Run::RT_Iteration) {
      single_[name] = SecondsPerIteration(run);
    } else if (run.aggregate_name == "median") {
      median_[name] = SecondsPerIteration(run);
    }
  }
  benchmark::ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RunTimes::seconds(const std::string& name) const {
  if (auto it = median_.find(name); it != median_.end()) return it->second;
  if (auto it = single_.find(name); it != single_.end()) return it->second;
  return std::nullopt;
}

std::optional<double> RunTimes::ratio(const std::string& numerator,
                                      const std::string& denominator) const {
  const std::optional<double> top = seconds(numerator);
  const std::optional<double> bottom = seconds(denominator);
  if (!top || !bottom || *bottom <= 0) return std::nullopt;
  return *top / *bottom;
}

std::string FormatSeconds(double seconds) {
  static const struct {
    double scale;
    const char* unit;
  } kUnits[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
  for (const auto& unit : kUnits) {
    if (seconds * unit.scale >= 1 || unit.scale == 1e9) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3g %s", seconds * unit.scale, unit.unit);
      return text;
    }
  }
  return {};
}

void PrintRatio(const RunTimes& times, const std::string& label, const std::string& numerator,
                const std::string& denominator, RatioForm form, RatioTarget target) {
  const std::optional<double> measured = times.ratio(numerator, denominator);
  if (!measured) {
    std::printf("%-44s not measured (run %s and %s)\n", label.c_str(), numerator.c_str(),
                denominator.c_str());
    return;
  }
  const double ratio = *measured;
  const bool met = target.bound == Bound::kBelow    ? ratio < target.value
                   : target.bound == Bound::kAtMost ? ratio <= target.value
                                                    : ratio >= target.value;
  const char* bound = target.bound == Bound::kBelow    ? "<"
                      : target.bound == Bound::kAtMost ? "<="
                                                       : ">=";
  const bool percent = form == RatioForm::kPercent;
  const double scale = percent ? 100 : 1;
  const char* unit = percent ? "%" : "x";
  std::printf("%-44s %10.3f %s  (target %s %g %s)  %s\n", label.c_str(), ratio * scale, unit, bound,
              target.value * scale, unit, met ? "met" : "MISSED");
}

}  // namespace ebook::bench
