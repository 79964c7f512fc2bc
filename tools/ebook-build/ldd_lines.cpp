/*
 * Turns the text ldd prints into a list of NeededLibrary, one per object and in the order of the
 * lines. ParseLddOutput cuts the text into lines and tells their forms apart by the arrow, while
 * two helpers strip blanks and the load address. A line that fits no form raises
 * RuntimeGatherError, so a caller gets the full list or none.
 */
#include "ebook-build/ldd_lines.h"

#include "ebook-build/runtime_gather_error.h"

namespace ebook {

namespace {

constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kArrow = "=>";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Takes the load address "(0x...)" off the end, when there is one.
std::string_view WithoutAddress(std::string_view text) {
  // Only a closing bracket whose opening is followed by "0x" counts as an address, so a path such
  // as "/opt/a (b)" keeps its ending.
  text = Trimmed(text);
  if (text.empty() || text.back() != ')') return text;
  const size_t open = text.rfind('(');
  if (open == std::string_view::npos || text.substr(open + 1, 2) != "0x") return text;
  return Trimmed(text.substr(0, open));
}

}  // namespace

std::vector<NeededLibrary> ParseLddOutput(std::string_view output, const std::string& file) {
  std::vector<NeededLibrary> needed;
  while (!output.empty()) {
    const size_t end = output.find('\n');
    const std::string_view line = Trimmed(output.substr(0, end));
    // The last line may lack its newline; the rest then becomes empty, which ends the loop.
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line.empty() || line == "statically linked") continue;

    const size_t arrow = line.find(kArrow);
    NeededLibrary library;
    if (arrow == std::string_view::npos) {
      library.name = std::string(WithoutAddress(line));
      // A name equal to the line means that no address was cut off, so text such as "not a dynamic
      // executable" is refused here.
      if (library.name.empty() || library.name == line) {
        throw RuntimeGatherError("cannot read ldd's line for " + file + ": " + std::string(line));
      }
      // A path is the loader that ldd names by its place; a bare name has no file at all.
      const bool is_path = library.name.find('/') != std::string::npos;
      library.kind = is_path ? NeededLibrary::Kind::kInterpreter : NeededLibrary::Kind::kVirtual;
      if (is_path) library.path = library.name;
    } else {
      library.name = std::string(Trimmed(line.substr(0, arrow)));
      const std::string_view target = Trimmed(line.substr(arrow + kArrow.size()));
      if (library.name.empty()) {
        throw RuntimeGatherError("cannot read ldd's line for " + file + ": " + std::string(line));
      }
      if (target == "not found") {
        throw RuntimeGatherError("library " + library.name + ", needed by " + file +
                                 ", is not found");
      }
      // For "=>  (0x7ffd)" the path comes out empty while the target is not, which marks a virtual
      // library. With nothing after the arrow both are empty, and the line is refused.
      library.path = std::string(WithoutAddress(target));
      // Older loaders write the virtual library as "linux-vdso.so.1 =>  (0x...)".
      if (library.path.empty() && target != "") library.kind = NeededLibrary::Kind::kVirtual;
      if (library.path.empty() && library.kind != NeededLibrary::Kind::kVirtual) {
        throw RuntimeGatherError("cannot read ldd's line for " + file + ": " + std::string(line));
      }
    }
    needed.push_back(std::move(library));
  }
  return needed;
}

}  // namespace ebook
