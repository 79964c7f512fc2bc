#pragma once
// How far a build has come, and the bar that shows it on a terminal while a long build runs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ebook {

struct BuildProgress {
  size_t files_done = 0;
  size_t files_total = 0;
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;
};

// One line of at most `width` characters: " 42% [#####-----] 1234/5678 files, 12.3/45.6 MB".
// The bar goes first when the width is short, then the percentage.
std::string ProgressLine(const BuildProgress& progress, size_t width);

// Draws the progress line on a terminal, redrawn in place with "\r". A build that is over within
// kFirstDraw never shows it, and it is redrawn at most once per kRedraw. On anything but a
// terminal it writes nothing at all, so scripts and logs see only the build's own messages.
class TerminalProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstDraw{500};
  static constexpr std::chrono::milliseconds kRedraw{200};

  // The bar on stderr when it is a terminal.
  static TerminalProgress OnStderr();
  // On `fd` when `terminal`; `now` gives the time (tests pass their own clock).
  TerminalProgress(int fd, bool terminal, std::function<Clock::time_point()> now = Clock::now);
  ~TerminalProgress();
  TerminalProgress(TerminalProgress&& other) noexcept;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  TerminalProgress& operator=(TerminalProgress&&) = delete;

  void show(const BuildProgress& progress);
  // Blanks the line drawn, if any, so that what follows starts on a clean line.
  void clear();

 private:
  size_t width() const;
  void put(const std::string& text) const;

  int fd_;
  bool terminal_;
  std::function<Clock::time_point()> now_;
  Clock::time_point started_;
  Clock::time_point drawn_at_{};
  size_t drawn_length_ = 0;
};

}  // namespace ebook
