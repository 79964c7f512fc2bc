#include "launcher/dialog_environment.h"

#include <string>
#include <vector>

#include "runtime/reader_environment.h"

extern char** environ;

namespace ebook {

namespace {

std::vector<std::string>& KeptEntries() {
  static std::vector<std::string> entries;
  return entries;
}

std::vector<char*>& KeptPointers() {
  static std::vector<char*> pointers;
  return pointers;
}

}  // namespace

void KeepReaderEnvironmentForDialogs() {
  // A launcher started by a viewer that had not yet given the reader's values back still finds
  // them in the records.
  KeptEntries() = ReaderEnvironment(environ);
  KeptPointers().clear();
  for (std::string& entry : KeptEntries()) KeptPointers().push_back(entry.data());
  KeptPointers().push_back(nullptr);
}

char* const* DialogEnvironment() {
  return KeptPointers().empty() ? environ : KeptPointers().data();
}

}  // namespace ebook
