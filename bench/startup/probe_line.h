#pragma once
// The line with which the viewer's probe and the minimal program report their first page:
//   <program>: first page complete after <ms> ms: <address> (window <width>x<height>)

#include <optional>
#include <string>
#include <string_view>

namespace ebook::bench {

struct ProbeReport {
  long long ms = -1;  // since the process started, as the program measured it (-1: unknown)
  std::string address;
  int width = 0;
  int height = 0;
};

std::optional<ProbeReport> ParseProbeLine(std::string_view line);

// The page name of a reported address: what follows http://ebook/, or for a page browsed in the
// extracted folder what follows its TMP<n>-<m>/ folder. Nothing for other addresses.
std::optional<std::string> PageNameOf(std::string_view address);

}  // namespace ebook::bench
