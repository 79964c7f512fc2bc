// Arbitrary navigation addresses: the command-link parser and the translation of an "OPEN#"
// argument into a local target never crash, and a path that names something gives a target.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "viewer/rules/command_link.h"
#include "viewer/rules/windows_paths.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string url(reinterpret_cast<const char*>(bytes), size);
  const auto link = ebook::ParseCommandLink(url);
  if (!link) return 0;
  Check(link->word.size() <= 5);
  Check(link->argument.size() <= url.size());
  // The path part: the file system is only read, never written, and only to match letter case.
  ebook::OpenPlace place;
  place.executable_folder = "/nonexistent/ebook-fuzz/bin";
  place.drive = "/nonexistent/ebook-fuzz";
  const std::string target = ebook::OpenTargetOf(link->argument, place);
  // Only placeholders that stand for nothing here ("$WIN$") leave nothing to open.
  if (!ebook::FillPlaceholders(link->argument, place.drive, place.windows).empty()) {
    Check(!target.empty());
  }
  return 0;
}
