#pragma once
// Before a runtime is unpacked into the reader's cache folder, what would make the work useless
// is checked, at almost no cost: a folder nothing can be written in, a file system from which no
// program may run (mounted noexec), one without room for the whole runtime. A refused folder is
// not unpacked into at all, so a start that cannot succeed costs no disk and says why at once,
// every time.

#include <cstdint>
#include <optional>
#include <string>

namespace ebook {

// Why the cache folder open as `cache_fd` (at `path`) cannot take a runtime of `bytes`: a
// sentence that ends with what the reader can do; nullopt when it can. A file `probe_name` is
// made in it and removed again.
std::optional<std::string> CacheFolderRefusal(int cache_fd, const std::string& path, uint64_t bytes,
                                              const std::string& probe_name);

}  // namespace ebook
