/*
 * Turns the text of an ignore file into glob patterns and tests paths against them with fnmatch.
 * The constructor keeps one pattern for each usable line, with its line number for later messages.
 * ignores() marks the patterns that match, and ReportUnused() reads those marks, so it is
 * meaningful only once the folder's paths have gone through ignores().
 */
#include "ebook-build/ignore_patterns.h"

#include <fnmatch.h>

#include "units/byte_text.h"

namespace ebook {

IgnorePatterns::IgnorePatterns(std::string_view text, const std::string& path,
                               Diagnostics& diagnostics)
    : path_(path) {
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = TrimBlankAndControl(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '!') {
      diagnostics.warning(path, number,
                          "patterns that take files back ('!') are not supported; the line is "
                          "left out");
      continue;
    }
    // fnmatch takes C strings, so a NUL would silently cut the pattern short.
    if (line.find('\0') != std::string_view::npos) {
      diagnostics.warning(path, number, "the pattern holds a NUL byte; the line is left out");
      continue;
    }
    Pattern pattern;
    pattern.line = number;
    pattern.written = std::string(line);
    std::string_view glob = line;
    if (glob.back() == '/') {
      pattern.folders_only = true;
      glob.remove_suffix(1);
    }
    // Tested after the end "/" is gone and before the leading one goes: "/notes/" is anchored,
    // "notes/" is not, and both leave the glob "notes".
    pattern.from_top = glob.find('/') != std::string_view::npos;
    while (!glob.empty() && glob.front() == '/') glob.remove_prefix(1);
    if (glob.empty()) {
      diagnostics.warning(path, number, "the pattern names no file; the line is left out");
      continue;
    }
    pattern.glob = std::string(glob);
    patterns_.push_back(std::move(pattern));
  }
}

bool IgnorePatterns::ignores(std::string_view relative_path, bool is_folder) {
  const std::string whole(relative_path);
  const size_t slash = relative_path.rfind('/');
  const std::string last(slash == std::string_view::npos ? relative_path
                                                         : relative_path.substr(slash + 1));
  bool ignored = false;
  // No early return at the first match: a later pattern that matches too must also be marked as
  // used.
  for (Pattern& pattern : patterns_) {
    if (pattern.folders_only && !is_folder) continue;
    const std::string& subject = pattern.from_top ? whole : last;
    if (::fnmatch(pattern.glob.c_str(), subject.c_str(), FNM_PATHNAME) == 0) {
      pattern.used = true;
      ignored = true;
    }
  }
  return ignored;
}

void IgnorePatterns::ReportUnused(Diagnostics& diagnostics) const {
  for (const Pattern& pattern : patterns_) {
    if (!pattern.used) {
      diagnostics.warning(
          path_, pattern.line,
          "the pattern '" + pattern.written + "' matches nothing in the book folder",
          "an unused ignore pattern");
    }
  }
}

}  // namespace ebook
