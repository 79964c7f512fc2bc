#pragma once
// Reading the texts of /proc, shared by the benchmarks that follow processes.

#include <optional>
#include <string_view>

namespace ebook::bench {

// The number after "<key>:" in a /proc status or smaps_rollup text ("VmRSS:  1234 kB" gives 1234).
std::optional<long> NumberField(std::string_view text, std::string_view key);

}  // namespace ebook::bench
