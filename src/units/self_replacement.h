#pragma once
// The archive module's start-up step: enter the program's folder, finish a pending replacement,
// and, when this copy runs as TEMP0A0.EXE, put its whole image in place of an installed copy.
//
// The two copies hand over through deletions retried until they work. Windows refuses to delete
// the file of a running program, so there each wait lasts until the other copy has ended. Linux
// allows it (the running process keeps its inode), so here the deletion works at once and the
// replacement goes ahead while the old copy may still run: harmless, since a copy never reads its
// file again after loading its image. The waits stay for what can still refuse a deletion (a folder
// without write permission, a folder in place of the file) and are bounded: a wait ends as soon as
// the file is gone, and gives up after a limit with a message on stderr.
//
// The names are taken exactly as books use them, also on this case-sensitive file system: the copy
// runs the replacement when its name upper-cased is TEMP0A0.EXE, and the restarted copy deletes
// exactly "temp0a0.exe".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

inline constexpr std::string_view kDelTempArgument = "deltemp";
inline constexpr std::string_view kTempCopyFileName = "temp0a0.exe";
inline constexpr std::string_view kReplacerName = "TEMP0A0.EXE";  // compared upper-cased (a-z)

inline constexpr uint32_t kDeleteRetryMs = 10;
// How long a deletion is retried before the step gives up on it.
inline constexpr uint32_t kDeleteWaitLimitMs = 30000;

enum class DeleteOutcome { kDeleted, kAbsent, kGaveUp };

// Deletes the file `path`; while that fails and the file still exists: clears its read-only
// attribute if set, DelayWithMessages(kDeleteRetryMs, pump), tries again. kAbsent as soon as the
// file does not exist (also at the first try); kGaveUp, with a message on stderr, once `limit_ms`
// have passed. A folder is never deleted: it fails until the limit.
DeleteOutcome DeleteWithRetries(const std::string& path, uint32_t limit_ms,
                                const std::function<void()>& pump);

enum class StartupOutcome { kContinue, kQuitRequested };

// `args` are the command-line arguments after the program's name (possibly none); `pump` handles
// the caller's pending messages during the waits. In order:
//  1. makes the executable's folder current (if it cannot, a message on stderr and kContinue: every
//     relative name below would point elsewhere);
//  2. first argument exactly "deltemp": DeleteWithRetries("temp0a0.exe");
//  3. executable's name upper-cased not TEMP0A0.EXE: kContinue;
//  4. no first argument, or one that names this very file: a message on stderr and kContinue,
//     since there is nothing to replace (a normal start follows);
//  5. LoadExeImage (raises EFOpenError);
//  6. DeleteWithRetries(first argument): if it gives up, nothing is written and the step returns
//     kQuitRequested (the installed copy stays as it was); a file that does not exist is written
//     all the same, the old copy being gone;
//  7. WriteStringToFile(ExeImage, first argument) (raises EFCreateError), then the written file
//     gets the executable permission bits of the running file;
//  8. starts the written file detached with the single argument "deltemp" (a failure is reported
//     on stderr only) and returns kQuitRequested: the caller ends the application.
StartupOutcome RunArchiveStartupStep(const std::vector<std::string>& args,
                                     const std::function<void()>& pump,
                                     uint32_t delete_wait_limit_ms = kDeleteWaitLimitMs);

}  // namespace ebook
