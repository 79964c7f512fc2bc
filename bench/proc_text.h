#pragma once
// Reading the texts of /proc, shared by the benchmarks that follow processes.

#include <optional>
#include <string>
#include <string_view>

namespace ebook::bench {

// The number after "<key>:" in a /proc status or smaps_rollup text ("VmRSS:  1234 kB" gives 1234).
std::optional<long> NumberField(std::string_view text, std::string_view key);

// The whole text of a /proc file; nothing when it cannot be opened or read. A process may end at
// any time while it is followed (reading its open files then fails, with ESRCH): that process is
// gone, which is no error of the one that follows it.
std::optional<std::string> ReadProcText(const std::string& path);

}  // namespace ebook::bench
