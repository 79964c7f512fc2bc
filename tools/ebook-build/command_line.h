#pragma once
// The ebook-build command line: build, list, verify, extract.

#include <ostream>
#include <string>
#include <vector>

namespace ebook {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBookErrors = 1;
inline constexpr int kExitUsage = 2;

// Runs one command; `args` excludes the program's name. Results go to `out`, messages to `err`.
int RunEbookBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ebook
