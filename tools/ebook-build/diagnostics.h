#pragma once
// What the builder tells the author. Errors stop a build (and nothing is written); warnings do not.
// Every message names the file it is about, and the line where there is one.

#include <string>
#include <vector>

namespace ebook {

enum class Severity { kWarning, kError };

struct Diagnostic {
  Severity severity = Severity::kError;
  std::string path;
  int line = 0;  // 1-based; 0 when the message is about the file as a whole
  std::string text;
};

// "path:line: error: text", or "path: error: text" when there is no line.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

class Diagnostics {
 public:
  void error(const std::string& path, int line, const std::string& text);
  void error(const std::string& path, const std::string& text) { error(path, 0, text); }
  void warning(const std::string& path, int line, const std::string& text);
  void warning(const std::string& path, const std::string& text) { warning(path, 0, text); }

  bool has_errors() const { return error_count_ > 0; }
  size_t error_count() const { return error_count_; }
  size_t warning_count() const { return all_.size() - error_count_; }
  // In the order they were reported.
  const std::vector<Diagnostic>& all() const { return all_; }

 private:
  std::vector<Diagnostic> all_;
  size_t error_count_ = 0;
};

}  // namespace ebook
