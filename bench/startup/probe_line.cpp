#include "probe_line.h"

#include <cctype>
#include <charconv>

#include "viewer/first_page_probe.h"

namespace ebook::bench {
namespace {

template <typename Number>
bool ReadNumber(std::string_view& text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool Skip(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<ProbeReport> ParseProbeLine(std::string_view line) {
  const size_t start = line.find(kFirstPageLineStart);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(start + std::string_view(kFirstPageLineStart).size());
  ProbeReport report;
  if (!ReadNumber(rest, report.ms) || !Skip(rest, " ms: ")) return std::nullopt;
  // The address may hold anything, the window's size closes the line.
  const size_t window = rest.rfind(" (window ");
  if (window == std::string_view::npos) return std::nullopt;
  report.address = std::string(rest.substr(0, window));
  rest.remove_prefix(window + std::string_view(" (window ").size());
  if (!ReadNumber(rest, report.width) || !Skip(rest, "x") || !ReadNumber(rest, report.height) ||
      rest != ")")
    return std::nullopt;
  return report;
}

std::optional<std::string> PageNameOf(std::string_view address) {
  constexpr std::string_view kBookPages = "http://ebook/";
  if (address.size() >= kBookPages.size()) {
    std::string head(address.substr(0, kBookPages.size()));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == kBookPages) return std::string(address.substr(kBookPages.size()));
  }
  if (!address.starts_with("file://")) return std::nullopt;
  // .../TMP<n>-<m>/<page>
  for (size_t at = address.find("/TMP"); at != std::string_view::npos;
       at = address.find("/TMP", at + 1)) {
    const size_t name_start = at + 4;
    const size_t slash = address.find('/', name_start);
    if (slash == std::string_view::npos) break;
    const std::string_view numbers = address.substr(name_start, slash - name_start);
    const size_t dash = numbers.find('-');
    if (dash != std::string_view::npos && IsDigits(numbers.substr(0, dash)) &&
        IsDigits(numbers.substr(dash + 1)) && slash + 1 < address.size())
      return std::string(address.substr(slash + 1));
  }
  return std::nullopt;
}

}  // namespace ebook::bench
