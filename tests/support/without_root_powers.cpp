#include "without_root_powers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ebook::testing_support {
namespace {

constexpr int kNoNamespace = 125;

}  // namespace

PlainUserRun RunWithoutRootPowers(const std::function<void()>& checks) {
  std::fflush(nullptr);  // nothing buffered is printed twice
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot start a child process: errno " << errno;
    return PlainUserRun::kFailed;
  }
  if (child == 0) {
    if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) ::_exit(kNoNamespace);
    checks();
    std::fflush(nullptr);
    // _exit: the child must not run the parent's exit handlers (test reports, leak checks).
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return PlainUserRun::kPassed;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) return PlainUserRun::kUnavailable;
  return PlainUserRun::kFailed;
}

}  // namespace ebook::testing_support
