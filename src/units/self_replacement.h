#pragma once
// The archive module's start-up step: enter the program's folder, finish a pending replacement,
// and, when this copy runs as TEMP0A0.EXE, put its whole image in place of an installed copy.
//
// The two copies hand over through the file system. Windows refuses to delete the file of a
// running program, so there the deletion retries wait until the other copy has ended. Linux allows
// it (the running process keeps its inode), so here the replacer first waits until no other
// process runs the copy it replaces, asking the processes themselves, and only then deletes and
// rewrites it. The restarted copy removes the replacer's file at once: the replacer only ends
// after starting it, and its file is not read again. The deletion retries stay for what can still
// refuse a deletion (a folder without write permission, a folder in place of the file). Every wait
// is bounded: it ends as soon as its condition holds, and gives up after a limit with a message on
// stderr.
//
// Books are written for a file system that ignores letter case: the copy runs the replacement when
// its name upper-cased is TEMP0A0.EXE, and the restarted copy removes the replacer under any
// letter case of that name.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

inline constexpr std::string_view kDelTempArgument = "deltemp";
inline constexpr std::string_view kReplacerName = "TEMP0A0.EXE";  // compared upper-cased (a-z)

inline constexpr uint32_t kDeleteRetryMs = 10;
// How long each wait (for another copy to end, for a deletion to work) lasts before the step gives
// up on it.
inline constexpr uint32_t kDeleteWaitLimitMs = 30000;

enum class DeleteOutcome { kDeleted, kAbsent, kGaveUp };

// Waits, DelayWithMessages(kDeleteRetryMs, pump) at a time, until no other process runs the
// program file `path` (IsRunByAnotherProcess). False, with a message on stderr, once `limit_ms`
// have passed with it still running.
bool WaitUntilNoLongerRun(const std::string& path, uint32_t limit_ms,
                          const std::function<void()>& pump);

// The entries of the current folder whose names, upper-cased (a-z), are TEMP0A0.EXE, in name order.
std::vector<std::string> ReplacerCopiesInCurrentFolder();

// Deletes the file `path`; while that fails and the file still exists: clears its read-only
// attribute if set, DelayWithMessages(kDeleteRetryMs, pump), tries again. kAbsent as soon as the
// file does not exist (also at the first try); kGaveUp, with a message on stderr, once `limit_ms`
// have passed. A folder is never deleted: it fails until the limit.
DeleteOutcome DeleteWithRetries(const std::string& path, uint32_t limit_ms,
                                const std::function<void()>& pump);

enum class StartupOutcome { kContinue, kQuitRequested };

// Whether this start may replace another copy (steps 3 to 8 below). A book file handed to an
// installed viewer on its command line never does: the replacement is a book's own running copy
// putting itself in place of another, and a reader opening a file means only to read it.
enum class Replacement { kAllowed, kNever };

// `args` are the command-line arguments after the program's name (possibly none); `pump` handles
// the caller's pending messages during the waits. In order:
//  1. makes the executable's folder current (if it cannot, a message on stderr and kContinue: every
//     relative name below would point elsewhere);
//  2. first argument exactly "deltemp": DeleteWithRetries of each of
//     ReplacerCopiesInCurrentFolder() (a wait given up is reported, the start goes on);
//  3. `replacement` kNever, or the executable's name upper-cased not TEMP0A0.EXE: kContinue;
//  4. no first argument, or one that names this very file: a message on stderr and kContinue,
//     since there is nothing to replace (a normal start follows);
//  5. LoadExeImage (raises EFOpenError);
//  6. WaitUntilNoLongerRun(first argument), then DeleteWithRetries(first argument): if either
//     gives up, nothing is written and the step returns kQuitRequested (the installed copy stays
//     as it was); a file that does not exist is written all the same, the old copy being gone;
//  7. WriteStringToFile(ExeImage, first argument) (raises EFCreateError), then the written file
//     gets the executable permission bits of the running file;
//  8. starts the written file detached with the single argument "deltemp" (a failure is reported
//     on stderr only) and returns kQuitRequested: the caller ends the application.
StartupOutcome RunArchiveStartupStep(const std::vector<std::string>& args,
                                     const std::function<void()>& pump,
                                     uint32_t delete_wait_limit_ms = kDeleteWaitLimitMs,
                                     Replacement replacement = Replacement::kAllowed);

}  // namespace ebook
