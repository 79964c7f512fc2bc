#pragma once
// EBOOK_STARTUP_PROBE=1: the viewer tells how long its start took ("how fast does my book open")
// and closes through its normal closing path as soon as the first page has loaded. The start-up
// benchmark reads the line; so can a book's author.
//
// The line, on stderr:
//   ebook: first page complete after <ms> ms: <address> (window <width>x<height>)
// <ms> counts from the process's start as the kernel recorded it (10 ms steps). A first page that
// is an error page (the engine's, or the viewer's own for a page the book does not hold or cannot
// read) is reported as
//   ebook: first page failed after <ms> ms: <address> (window <width>x<height>)
// with a line saying which, and the program exits with 1. A start-up that
// opened no page says "ebook: start-up opened no page" and closes at once. With EBOOK_SCREENSHOT
// set as well, the line is printed and the screenshot closes the window once it is saved.

namespace ebook {

class TBB1;

inline constexpr char kStartupProbeVariable[] = "EBOOK_STARTUP_PROBE";
// What follows the program's name and colon; the minimal program of the benchmark says the same.
inline constexpr char kFirstPageLineStart[] = " first page complete after ";
inline constexpr char kFirstPageErrorLineStart[] = " first page failed after ";

bool FirstPageProbeRequested();

// Reports the first document `window` completes, then closes the window. With extracted pages the
// first page completes during the window's creation; it is then reported at once.
void ArmFirstPageProbe(TBB1& window);

// The program's exit code once the probe has run: 1 when the first page was an error page.
int FirstPageProbeExitCode();

// Milliseconds since this process started, or -1 when the system does not say.
long long MillisecondsSinceProcessStart();

}  // namespace ebook
