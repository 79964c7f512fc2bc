// Arbitrary navigation addresses: the command-link parser and the translation of an "OPEN#"
// argument into a local target never crash, and a path that names something gives a target. The
// same bytes as a bookmark and a command-line argument never give a first page that is a command
// link, and no address from outside the book or from the engine may run a command.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "viewer/rules/command_link.h"
#include "viewer/rules/command_origin.h"
#include "viewer/rules/first_page.h"
#include "viewer/rules/windows_paths.h"

namespace {

using ebook::fuzz::Check;

void CheckStartAddresses(const std::string& input) {
  // Bookmark, then a NUL, then the argument.
  const size_t split = input.find('\0');
  const std::string bookmark = input.substr(0, split);
  const std::string argument = split == std::string::npos ? "" : input.substr(split + 1);
  for (const bool bookmark_on : {false, true}) {
    const ebook::ChosenPage page =
        ebook::ChooseFirstPage({"http://ebook/", "1.htm", bookmark_on, bookmark, argument});
    Check(!ebook::ParseCommandLink(page.url).has_value());
  }
  Check(!ebook::ParseCommandLink(ebook::WithoutCommand(input)).has_value());
  for (const ebook::AddressSource source :
       {ebook::AddressSource::kOutside, ebook::AddressSource::kEngine}) {
    Check(!ebook::MayRunCommand({source, true, true, true}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string url(reinterpret_cast<const char*>(bytes), size);
  CheckStartAddresses(url);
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
