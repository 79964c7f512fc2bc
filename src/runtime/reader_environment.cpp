#include "runtime/reader_environment.h"

#include <cstdlib>
#include <string>

namespace ebook {

namespace {

constexpr const char* kReplaced[] = {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH",
                                     "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORM"};

std::string RecordName(const char* name) {
  return std::string("EBOOK_READER_") + name;
}

}  // namespace

void ReplaceForViewer(const char* name, const char* value) {
  bool known = false;
  for (const char* replaced : kReplaced) known = known || std::string(replaced) == name;
  if (!known) return;
  const char* reader = std::getenv(name);
  const std::string record = reader != nullptr ? std::string("=") + reader : std::string();
  ::setenv(RecordName(name).c_str(), record.c_str(), 1);
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

void RestoreReaderEnvironment() {
  for (const char* name : kReplaced) {
    const std::string record_name = RecordName(name);
    const char* record = std::getenv(record_name.c_str());
    if (record == nullptr) continue;
    if (record[0] == '=')
      ::setenv(name, record + 1, 1);
    else
      ::unsetenv(name);
    ::unsetenv(record_name.c_str());
  }
}

}  // namespace ebook
