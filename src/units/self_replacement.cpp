/*
 * Puts the running program's image in place of another copy of it, over two starts.
 * RunArchiveStartupStep drives both: the replacer's start waits, deletes, writes and launches the
 * new copy, whose own start then clears the replacer away. The two waiting loops share one pattern
 * of test, time limit and pumped delay, and report their outcome to the caller rather than throw.
 * Entering the program's folder must come first, as relative paths are resolved against it
 * afterwards.
 */
#include "self_replacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "byte_text.h"
#include "delay_with_messages.h"
#include "exe_image.h"
#include "file_helpers.h"
#include "os/os_files.h"
#include "os/processes.h"

namespace ebook {

namespace {

void Complain(const std::string& text) {
  std::fprintf(stderr, "ebook: %s\n", text.c_str());
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // A path that does not exist gives an error and so false, which lets a missing target go on to
  // be written.
  return std::filesystem::equivalent(a, b, error) && !error;
}

// The written copy must be startable as the running one was; its other bits stay as created.
void CopyExecutableBits(const std::string& running, const std::string& written) {
  const auto running_bits = PermissionBits(running);
  const auto written_bits = PermissionBits(written);
  // Only the three execute bits are taken over: running 0700 and written 0644 give 0644 | 0100 =
  // 0744.
  if (!running_bits || !written_bits ||
      !SetPermissionBits(written, (*written_bits & ~0111u) | (*running_bits & 0111u))) {
    Complain("cannot make " + written + " executable");
  }
}

}  // namespace

DeleteOutcome DeleteWithRetries(const std::string& path, uint32_t limit_ms,
                                const std::function<void()>& pump) {
  const uint32_t start = MillisecondTicks();
  for (;;) {
    const int error = RemoveFile(path);
    if (error == 0) return DeleteOutcome::kDeleted;
    // Tested only after a failed removal, so a file that vanished meanwhile counts as absent,
    // which callers accept like a deletion.
    if (!PathExists(path)) return DeleteOutcome::kAbsent;
    if (IsReadOnly(path)) ClearReadOnly(path);
    // The limit is checked after the attempt, so even a limit of 0 tries once.
    if (TicksElapsed(start, MillisecondTicks()) >= limit_ms) {
      Complain("gave up deleting " + path + " after " + std::to_string(limit_ms) +
               " ms: " + ErrorText(error));
      return DeleteOutcome::kGaveUp;
    }
    DelayWithMessages(kDeleteRetryMs, pump);
  }
}

bool WaitUntilNoLongerRun(const std::string& path, uint32_t limit_ms,
                          const std::function<void()>& pump) {
  const uint32_t start = MillisecondTicks();
  while (IsRunByAnotherProcess(path)) {
    if (TicksElapsed(start, MillisecondTicks()) >= limit_ms) {
      Complain("gave up waiting for the copy running " + path + " to end after " +
               std::to_string(limit_ms) + " ms");
      return false;
    }
    DelayWithMessages(kDeleteRetryMs, pump);
  }
  return true;
}

std::vector<std::string> ReplacerCopiesInCurrentFolder() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (UpperAsciiLetters(name) == kReplacerName) names.push_back(std::move(name));
  }
  // Directory iteration has no set order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

StartupOutcome RunArchiveStartupStep(const std::vector<std::string>& args,
                                     const std::function<void()>& pump,
                                     uint32_t delete_wait_limit_ms, Replacement replacement) {
  const std::string own_path = BookFilePath();
  const std::string folder = BookFileFolder();
  const int entered = folder.empty() ? ENOENT : SetCurrentFolder(folder);
  if (entered != 0) {
    Complain("cannot enter the program's folder " + folder + ": " + ErrorText(entered));
    return StartupOutcome::kContinue;
  }
  // A missing argument and an empty one are treated alike from here on.
  const std::string first = args.empty() ? std::string() : args.front();

  if (first == kDelTempArgument) {
    // The replacer may still be ending. Its file can go at once here, and waiting for its end
    // would hold this start back for nothing.
    for (const std::string& replacer : ReplacerCopiesInCurrentFolder())
      DeleteWithRetries(replacer, delete_wait_limit_ms, pump);
  }

  const std::string own_name = std::filesystem::path(own_path).filename().string();
  if (replacement == Replacement::kNever || UpperAsciiLetters(own_name) != kReplacerName)
    return StartupOutcome::kContinue;

  if (first.empty()) {
    Complain(own_name + " was started without the copy to replace; nothing replaced");
    return StartupOutcome::kContinue;
  }
  if (IsSameFile(first, own_path)) {
    Complain(own_name + " cannot replace itself; nothing replaced");
    return StartupOutcome::kContinue;
  }

  // The image is loaded before the old copy is touched: if loading throws, that copy is still
  // there.
  LoadExeImage();
  // A wait given up skips the deletion. Each of the two has its own full limit, so with 30000 ms
  // they can take about a minute together.
  if (!WaitUntilNoLongerRun(first, delete_wait_limit_ms, pump) ||
      DeleteWithRetries(first, delete_wait_limit_ms, pump) == DeleteOutcome::kGaveUp) {
    return StartupOutcome::kQuitRequested;
  }
  WriteStringToFile(ExeImage().bytes(), first);
  // Must precede the start below, which needs the file to be executable.
  CopyExecutableBits(own_path, first);

  const int started = StartDetached(first, {std::string(kDelTempArgument)});
  if (started != 0) Complain("cannot start " + first + ": " + ErrorText(started));
  return StartupOutcome::kQuitRequested;
}

}  // namespace ebook
