#pragma once
// A build or an extraction stopped by SIGINT, SIGTERM or SIGHUP leaves nothing half-written: the
// files being written are removed, the progress line is blanked, and the program ends by the
// signal itself (status 128 + n in a shell), as gzip and xz do.
//
// The signals are blocked in every thread and taken by one thread of their own (sigwait), so the
// cleanup runs as ordinary code on a known thread, whichever thread was busy: no handler
// interrupts a worker in the middle of a write or of a lock. The cleanup and the steps that
// create, rename or draw hold one lock, so a stop never falls between creating a file and
// recording it, or between renaming it into place and forgetting it.

#include <signal.h>

#include <string>

namespace ebook {

// Called by the program once, first thing, before any other thread exists: later threads inherit
// the blocked signals. A signal that was ignored at the start (nohup, a background job) stays
// ignored. Programs that never call it (the tests) simply have no cleanup.
void CleanUpOnStopSignals();

// The calling thread's signal mask without the stop signals: what a program this one starts
// should run with, so that it can be interrupted as usual.
sigset_t MaskWithoutStopSignals();

// While one of these lives, a stop waits; what is created or renamed meanwhile is recorded
// together with it. Never nested on one thread.
class StopHold {
 public:
  StopHold();
  ~StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;

  // A file that now exists and is not complete: a stop removes it.
  void remove_on_stop(const std::string& path);
  // The file is complete, renamed away or removed: a stop leaves its name alone.
  void keep_on_stop(const std::string& path);
  // The progress line on `fd` is now `length` characters long (0: blank).
  void progress_line(int fd, size_t length);
};

}  // namespace ebook
