#pragma once
// Permission checks that hold for root too: root passes every permission check on files, so
// such tests run their checks in a child process that has given those powers up.

#include <functional>
#include <ostream>

namespace ebook::testing_support {

enum class PlainUserRun {
  kPassed,
  kFailed,       // a check failed; the child has reported it
  kUnavailable,  // root, and this system lets no process give up its powers over files
};

// Runs `checks` (gtest assertions) in a child process. When this process is root, the child first
// enters a user namespace of its own: there it keeps its user id, and with it the owner's
// permission bits, but none of root's powers over the files outside, whose owner it cannot map.
PlainUserRun RunWithoutRootPowers(const std::function<void()>& checks);

inline void PrintTo(PlainUserRun run, std::ostream* out) {
  *out << (run == PlainUserRun::kPassed   ? "passed"
           : run == PlainUserRun::kFailed ? "failed"
                                          : "no user namespace");
}

}  // namespace ebook::testing_support
