/*
 * Finds the known name closest to a misspelt one by edit distance. NearestName lowers both sides
 * to one case, measures each candidate with Distance and then drops a best match that is still too
 * far off.
 */
#include "ebook-build/nearest_name.h"

#include <algorithm>
#include <string>

#include "units/byte_text.h"

namespace ebook {

namespace {

// Edit distance with swaps of neighbours (optimal string alignment).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Turning "titel" into "title" costs 1 here, from d[3][3] = 0, where two changed letters
      // would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string_view> NearestName(std::string_view wanted,
                                            const std::vector<std::string_view>& known) {
  // Setting names are short; a longer text is no misspelt name.
  constexpr size_t kLongestCompared = 64;
  if (wanted.empty() || wanted.size() > kLongestCompared) return std::nullopt;
  const std::string lower = LowerAsciiLetters(wanted);
  std::optional<std::string_view> best;
  size_t best_distance = 0;
  for (const std::string_view name : known) {
    const size_t distance = Distance(lower, LowerAsciiLetters(name));
    // The strict comparison keeps the earlier name on a tie.
    if (!best || distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  // Five letters allow one step (3 <= 5) but not two (6 > 5); one or two letters allow none.
  if (!best || best_distance * 3 > wanted.size()) return std::nullopt;
  return best;
}

}  // namespace ebook
