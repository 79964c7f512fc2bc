#pragma once
// Whether a file is the viewer program a book is built on, so that --viewer given the builder, a
// library, a script or an object file is refused before a book that cannot start is written.

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

// A text only the viewer's program carries: the name of an environment variable its main reads
// (kScreenshotVariable in viewer/window_screenshot.h). Kept reversed in the builder's own file, so
// that the builder is not taken for a viewer.
std::string ViewerMarker();

// Why `file` is not a viewer program: it must be an ELF executable (not an object file or a
// library) whose program image holds the marker. nullopt when it is one.
std::optional<std::string> ViewerProgramProblem(std::string_view file);

}  // namespace ebook
