#include "viewer/first_page_probe.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <QPointer>
#include <QTimer>

#include "platform/message_boxes.h"
#include "viewer/bb1.h"
#include "viewer/window_screenshot.h"

namespace ebook {
namespace {

// A book that opens no page still ends, and says so.
constexpr int kNoPageMs = 60000;

// Field 22 of /proc/self/stat: the start in clock ticks since boot. The command name before it
// may hold blanks and parentheses, so the fields are counted from its closing parenthesis.
long long StartTicksSinceBoot() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return -1;
  }
  try {
    return std::stoll(field);
  } catch (const std::exception&) {
    return -1;
  }
}

// Set once the first page has been found to be an error page.
bool first_page_failed = false;

void Report(TBB1& window) {
  const QString address = window.webbrowser1 ? window.webbrowser1->LocationURL() : QString();
  const char* error_page = nullptr;
  if (window.webbrowser1 && window.webbrowser1->ShowsErrorPage()) {
    error_page = "the engine's error page: the page could not be loaded";
  } else if (window.webbrowser1 && window.webbrowser1->ShowsOwnPage()) {
    error_page = "the viewer's page for a page the book does not hold or cannot read";
  }
  if (error_page != nullptr) first_page_failed = true;
  std::fprintf(stderr, "ebook:%s%lld ms: %s (window %dx%d)\n",
               error_page != nullptr ? kFirstPageErrorLineStart : kFirstPageLineStart,
               MillisecondsSinceProcessStart(), address.toLocal8Bit().constData(), window.width(),
               window.height());
  if (error_page != nullptr) std::fprintf(stderr, "ebook: the first page is %s\n", error_page);
  std::fflush(stderr);
}

}  // namespace

int FirstPageProbeExitCode() {
  return first_page_failed ? 1 : 0;
}

bool FirstPageProbeRequested() {
  return !qEnvironmentVariableIsEmpty(kStartupProbeVariable);
}

long long MillisecondsSinceProcessStart() {
  const long long ticks = StartTicksSinceBoot();
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (ticks < 0 || ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return now_ms - ticks * 1000 / ticks_per_second;
}

void ArmFirstPageProbe(TBB1& window) {
  // The closing message must not wait for a reader: the probe ends the run by itself.
  SetMessageBoxMode(MessageBoxMode::kEcho);
  QPointer<TBB1> target(&window);
  auto done = std::make_shared<bool>(false);
  // With a screenshot asked for too, the screenshot closes the window once it is taken.
  const bool screenshot_closes = !qEnvironmentVariableIsEmpty(kScreenshotVariable);
  // Closed from the event loop, so that the window has been shown and closes as a reader's would.
  // An extracting book ends once its last page is written, so that a run covers the extraction
  // and the reader is told of the pages left out.
  const auto close_soon = [target, screenshot_closes] {
    if (screenshot_closes || !target) return;
    const auto close = [target] {
      QTimer::singleShot(0, target, [target] {
        if (target) target->close();
      });
    };
    if (target->ExtractionUnderWay()) {
      QObject::connect(target, &TBB1::ExtractionFinished, target, close);
    } else {
      close();
    }
  };
  const auto report_once = [target, done, close_soon] {
    if (*done || !target) return;
    *done = true;
    Report(*target);
    close_soon();
  };
  if (window.FirstDocumentComplete) {
    report_once();
    return;
  }
  // A book whose start-up opened no page (no DATA, or settings that could not be read) has
  // nothing to wait for.
  if (window.webbrowser1 && !window.webbrowser1->Busy() &&
      window.webbrowser1->LocationURL().isEmpty()) {
    *done = true;
    std::fprintf(stderr, "ebook: start-up opened no page\n");
    close_soon();
    return;
  }
  QObject::connect(&window, &TBB1::DocumentCompleted, &window, report_once);
  QTimer::singleShot(kNoPageMs, &window, [target, done, close_soon] {
    if (*done || !target) return;
    *done = true;
    std::fprintf(stderr, "ebook: no page completed within %d ms\n", kNoPageMs);
    close_soon();
  });
}

}  // namespace ebook
