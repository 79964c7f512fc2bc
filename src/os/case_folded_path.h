#pragma once
// Books are written for a file system that ignores letter case: a link to "2.htm" must open the
// extracted file "2.HTM".

#include <optional>
#include <string>
#include <string_view>

namespace ebook {

// `relative` ("/" separated) below `folder` (which exists as written), matched component by
// component without regard to ASCII letter case; a component that exists as written is taken as
// it is. The full path of what was found, or nullopt when some component matches nothing.
std::optional<std::string> FindPathIgnoringCase(const std::string& folder,
                                                std::string_view relative);

}  // namespace ebook
