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
  // Warnings of one kind are shown up to a bound; empty: the text is its own kind.
  std::string kind;
};

// "path:line: error: text", or "path: error: text" when there is no line.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

class Diagnostics {
 public:
  void error(const std::string& path, int line, const std::string& text);
  void error(const std::string& path, const std::string& text) { error(path, 0, text); }
  void warning(const std::string& path, int line, const std::string& text,
               const std::string& kind = {});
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

// How many warnings of one kind a build shows unless asked for all of them: enough to see what is
// wrong, few enough that a generator's repeated mistake does not bury the rest.
inline constexpr size_t kShownWarningsOfAKind = 20;

// The diagnostics to print, in their order: every error, and of the warnings of each kind the
// first `per_kind`. `hidden` is set to the number of warnings left out.
std::vector<const Diagnostic*> DiagnosticsToShow(const Diagnostics& diagnostics, size_t per_kind,
                                                 size_t& hidden);

// The system's text for the error number of a failed file call ("Permission denied", "No space
// left on device"). EINVAL, which ReadWholeFileError gives for a device, pipe or socket, reads
// "not a regular file".
std::string FileErrorText(int error);

// The line that ends a build: what was written and how many errors and warnings there were.
std::string BuildSummary(const std::string& output, bool written, const Diagnostics& diagnostics,
                         size_t hidden);

}  // namespace ebook
