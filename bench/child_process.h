#pragma once
// Starting another program and waiting for it, without a shell in between (no quoting of paths).

#include <string>
#include <vector>

namespace ebook::bench {

// Runs `arguments[0]` (looked up in PATH) with the rest as its arguments, in `folder` when it is
// not empty, reading nothing (stdin is /dev/null). Returns its exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments, const std::string& folder = "");

}  // namespace ebook::bench
