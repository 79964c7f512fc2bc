#pragma once
// Chromium's headless print of a page to PDF, timed, with the peak memory of its page process.

#include <optional>
#include <string>

namespace ebook::bench {

// The Chromium program in PATH ("chromium", Debian's package, or "chromium-browser"); nothing
// when there is none.
std::optional<std::string> FindChromium();

struct ChromiumPrint {
  bool ok = false;        // exited 0 and wrote a PDF
  double seconds = 0;     // from the start of the program to its end
  long page_peak_kb = 0;  // the largest VmHWM of one of its page processes
  long pdf_bytes = 0;
};

// Runs `chromium --headless --print-to-pdf=<pdf> <address>` with a fresh profile folder below
// `work_folder` (removed again), without a sandbox only when running as root.
ChromiumPrint RunChromiumPrint(const std::string& chromium, const std::string& address,
                               const std::string& pdf, const std::string& work_folder);

}  // namespace ebook::bench
