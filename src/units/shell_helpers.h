#pragma once
// The shell's file operation on a folder, as the archive layer uses it.

#include <string>
#include <string_view>

namespace ebook {

// One file operation ("COPY", "DELETE", "MOVE" or "RENAME", any case) on the folder `source`.
// False when `source` is not an existing folder, the word is unknown, or the operation fails.
// The confirmation, silence and progress flags ask for no window here: nothing is ever shown.
bool ShellFileOperation(std::string_view operation, bool rename_on_collision, bool no_confirmation,
                        bool silent, bool simple_progress, const std::string& source,
                        const std::string& destination);

// Deletes the folder with everything in it, for good.
bool DeleteFolder(const std::string& path);

}  // namespace ebook
