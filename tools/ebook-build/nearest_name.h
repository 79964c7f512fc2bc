#pragma once
// The known name an author most likely meant, for "did you mean ..." in messages.

#include <optional>
#include <string_view>
#include <vector>

namespace ebook {

// The first of `known` nearest to `wanted` without regard to ASCII case, counting a changed,
// added, dropped or swapped pair of letters as one step; nullopt when even the nearest is more
// than a step away per three letters of `wanted`.
std::optional<std::string_view> NearestName(std::string_view wanted,
                                            const std::vector<std::string_view>& known);

}  // namespace ebook
