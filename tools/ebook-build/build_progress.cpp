/*
 * Formats build counts as one line of text and keeps that line redrawn in place on a terminal.
 * ProgressLine only formats; TerminalProgress decides by its clock when to draw, and remembers how
 * many columns it has filled so that the next draw or clear can cover them. Drawing and clearing
 * both hold a StopHold and report the new length to it before letting go.
 */
#include "ebook-build/build_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "ebook-build/stop_cleanup.h"

namespace ebook {

namespace {

constexpr size_t kBarCells = 30;
// Terminals wrap a line that fills the last column, and "\r" then goes back to the wrong line.
constexpr size_t kSpareColumns = 1;
constexpr size_t kDefaultWidth = 80;

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

std::string ProgressLine(const BuildProgress& progress, size_t width) {
  // Bytes measure the progress; files stand in when there are no bytes to count, and a build with
  // neither counts as complete, which also avoids dividing by zero.
  const double share =
      progress.bytes_total == 0
          ? (progress.files_total == 0
                 ? 1.0
                 : static_cast<double>(progress.files_done) / progress.files_total)
          : static_cast<double>(progress.bytes_done) / static_cast<double>(progress.bytes_total);
  // Keeps `filled` at or below kBarCells; above it, the unsigned subtraction for the dashes would
  // wrap to a huge length.
  const double clamped = std::clamp(share, 0.0, 1.0);
  const std::string counts =
      std::to_string(progress.files_done) + "/" + std::to_string(progress.files_total) +
      " files, " + Megabytes(progress.bytes_done) + "/" + Megabytes(progress.bytes_total) + " MB";
  char percent[8];
  // Both conversions round down: a share of 0.426 gives " 42% " and 12 of 30 cells, so 100%
  // appears only at a full share.
  std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(clamped * 100));
  const size_t filled = static_cast<size_t>(clamped * kBarCells);
  const std::string bar =
      "[" + std::string(filled, '#') + std::string(kBarCells - filled, '-') + "] ";
  // Widest first. The percentage takes 5 columns and the bar 33, so the full line needs 38 more
  // than the counts.
  for (const std::string& line : {percent + bar + counts, percent + counts, counts}) {
    if (line.size() <= width) return line;
  }
  return counts.substr(0, width);
}

TerminalProgress TerminalProgress::OnStderr() {
  return TerminalProgress(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1);
}

TerminalProgress::TerminalProgress(int fd, bool terminal, std::function<Clock::time_point()> now)
    : fd_(fd), terminal_(terminal), now_(std::move(now)), started_(now_()) {}

// The source is left with no terminal and no drawn line, so its destructor does not blank the line
// that now belongs to this object.
TerminalProgress::TerminalProgress(TerminalProgress&& other) noexcept
    : fd_(other.fd_),
      terminal_(std::exchange(other.terminal_, false)),
      now_(std::move(other.now_)),
      started_(other.started_),
      drawn_at_(other.drawn_at_),
      drawn_length_(std::exchange(other.drawn_length_, 0)) {}

TerminalProgress::~TerminalProgress() {
  clear();
}

size_t TerminalProgress::width() const {
  struct winsize size {};
  // A failed call or a reported width of 0 or 1 falls back to 79 usable columns.
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > kSpareColumns) {
    return size.ws_col - kSpareColumns;
  }
  return kDefaultWidth - kSpareColumns;
}

void TerminalProgress::put(const std::string& text) const {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a bar that cannot be drawn is no reason to stop a build
    done += static_cast<size_t>(n);
  }
}

void TerminalProgress::show(const BuildProgress& progress) {
  if (!terminal_) return;
  const Clock::time_point now = now_();
  if (now - started_ < kFirstDraw) return;
  // The redraw limit applies only while a line stands, so the first show after clear() draws at
  // once.
  if (drawn_length_ > 0 && now - drawn_at_ < kRedraw) return;
  const std::string line = ProgressLine(progress, width());
  // Blanks cover what is left of a longer line drawn before.
  const size_t padding = drawn_length_ > line.size() ? drawn_length_ - line.size() : 0;
  // Drawn and recorded in one step, so that a stop blanks exactly what stands there.
  StopHold hold;
  put("\r" + line + std::string(padding, ' '));
  // The blanks count as drawn: a 55-column line over a 60-column one is padded by 5 and recorded
  // as 60.
  drawn_length_ = line.size() + padding;
  drawn_at_ = now;
  hold.progress_line(fd_, drawn_length_);
}

void TerminalProgress::clear() {
  // Makes repeated calls harmless, including the destructor's after an explicit clear.
  if (!terminal_ || drawn_length_ == 0) return;
  StopHold hold;
  put("\r" + std::string(drawn_length_, ' ') + "\r");
  drawn_length_ = 0;
  hold.progress_line(fd_, 0);
}

}  // namespace ebook
