#include "ebook-build/diagnostics.h"

namespace ebook {

std::string FormatDiagnostic(const Diagnostic& diagnostic) {
  std::string out = diagnostic.path;
  if (diagnostic.line > 0) out += ":" + std::to_string(diagnostic.line);
  out += diagnostic.severity == Severity::kError ? ": error: " : ": warning: ";
  out += diagnostic.text;
  return out;
}

void Diagnostics::error(const std::string& path, int line, const std::string& text) {
  all_.push_back({Severity::kError, path, line, text});
  ++error_count_;
}

void Diagnostics::warning(const std::string& path, int line, const std::string& text) {
  all_.push_back({Severity::kWarning, path, line, text});
}

}  // namespace ebook
