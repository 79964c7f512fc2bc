#pragma once
// The libraries a portable book takes from the reader's desktop, after the exclusion list the
// AppImage tools keep: carrying them would tie the book to this machine's graphics driver, C
// library, X server, sound and font configuration instead of the reader's. The README's table
// says where this list differs from that one, and why.

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The list itself: glob patterns (fnmatch) over sonames, "libGLES*.so.*".
std::span<const std::string_view> DesktopLibraryPatterns();

bool IsDesktopLibrary(std::string_view soname);

// soname -> the sonames its file needs, directly or all the way down (ldd's list is the latter).
using LibraryNeeds = std::map<std::string, std::vector<std::string>>;

// Of `needed`, the libraries a portable runtime carries: all but the desktop's own and every
// library one of those needs (a desktop with fontconfig has the expat it links), found through
// `needs`. Only the needs of desktop libraries are followed.
std::set<std::string> CarriedLibraries(const std::set<std::string>& needed,
                                       const LibraryNeeds& needs);

}  // namespace ebook
