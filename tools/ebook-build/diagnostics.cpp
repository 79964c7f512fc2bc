#include "ebook-build/diagnostics.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace ebook {

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
  std::string out = diagnostic.path;
  if (diagnostic.line > 0) out += ":" + std::to_string(diagnostic.line);
  out += diagnostic.severity == Severity::kError ? ": error: " : ": warning: ";
  out += diagnostic.text;
  return out;
}

void Diagnostics::error(const std::string& path, int line, const std::string& text) {
  all_.push_back({Severity::kError, path, line, text, {}});
  ++error_count_;
}

void Diagnostics::warning(const std::string& path, int line, const std::string& text,
                          const std::string& kind) {
  all_.push_back({Severity::kWarning, path, line, text, kind.empty() ? text : kind});
}

std::vector<const Diagnostic*> DiagnosticsToShow(const Diagnostics& diagnostics, size_t per_kind,
                                                 size_t& hidden) {
  std::vector<const Diagnostic*> shown;
  std::map<std::string, size_t> seen;
  hidden = 0;
  for (const Diagnostic& diagnostic : diagnostics.all()) {
    if (diagnostic.severity == Severity::kWarning && ++seen[diagnostic.kind] > per_kind) {
      ++hidden;
      continue;
    }
    shown.push_back(&diagnostic);
  }
  return shown;
}

std::string FileErrorText(int error) {
  return error == EINVAL ? std::string("not a regular file") : std::string(std::strerror(error));
}

namespace {

std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

std::string BuildSummary(const std::string& output, bool written, const Diagnostics& diagnostics,
                         size_t hidden) {
  std::string line = output + (written ? ": built, " : ": nothing written, ") +
                     Counted(diagnostics.error_count(), "error") + ", " +
                     Counted(diagnostics.warning_count(), "warning");
  if (hidden > 0) {
    line += " (" + std::to_string(hidden) + " not shown, past the first " +
            std::to_string(kShownWarningsOfAKind) + " of their kind; --verbose shows all)";
  }
  return line;
}

}  // namespace ebook
