#pragma once
// The book folder's ignore file: glob patterns, one a line, for files and folders that must not
// become records (a documentation generator's sources, build notes). The simple forms of
// .gitignore: "#" begins a comment line; "name" or "*.bak" matches a file or folder of that name
// at any depth; a pattern holding a "/" matches the path from the book folder's top ("/" at the
// start only anchors it there); a "/" at the end matches folders only. "*", "?" and "[...]" never
// match a "/".

#include <string>
#include <string_view>
#include <vector>

#include "ebook-build/diagnostics.h"

namespace ebook {

// In the book folder's top; like every name beginning with ".", never a record itself.
inline constexpr std::string_view kIgnoreFile{".ebookignore"};

class IgnorePatterns {
 public:
  IgnorePatterns() = default;
  // Reports lines it cannot use against `path`.
  IgnorePatterns(std::string_view text, const std::string& path, Diagnostics& diagnostics);

  // `relative_path` is "/"-separated from the book folder's top.
  bool ignores(std::string_view relative_path, bool is_folder);

  // A warning for each pattern that matched nothing: most likely a typing error.
  void ReportUnused(Diagnostics& diagnostics) const;

 private:
  struct Pattern {
    std::string glob;
    std::string written;  // the line as the author wrote it
    bool folders_only = false;
    bool from_top = false;  // matched against the whole path, not the last name
    int line = 0;
    bool used = false;
  };
  std::string path_;
  std::vector<Pattern> patterns_;
};

}  // namespace ebook
