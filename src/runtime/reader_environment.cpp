/*
 * Swaps a fixed set of environment variables for the viewer's values and brings the reader's back,
 * either in this process or in a copied list of entries. The replaced values travel in the
 * environment itself as records, so a program started in between inherits them.
 */
#include "runtime/reader_environment.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ebook {

namespace {

constexpr const char* kReplaced[] = {"LD_LIBRARY_PATH", "LD_PRELOAD", "QT_PLUGIN_PATH",
                                     "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORM"};

std::string RecordName(const char* name) {
  return std::string("EBOOK_READER_") + name;
}

}  // namespace

void ReplaceForViewer(const char* name, const char* value) {
  bool known = false;
  for (const char* replaced : kReplaced) known = known || std::string(replaced) == name;
  // A name outside the list is left unchanged, since nothing would restore it later.
  if (!known) return;
  const char* reader = std::getenv(name);
  // The "=" tells an empty value from none: a variable set to "" is recorded as "=", an unset one
  // as "". A second call for the same name would record the first call's value as the reader's.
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

std::vector<std::string> ReaderEnvironment(const char* const* current) {
  // The empty name gives the bare prefix that the records share.
  const std::string prefix = RecordName("");
  std::vector<std::string> kept;
  std::vector<std::string> records;
  for (const char* const* entry = current; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    (text.rfind(prefix, 0) == 0 ? records : kept).push_back(text);
  }
  for (const char* name : kReplaced) {
    const std::string record_start = RecordName(name) + "=";
    const auto record = std::find_if(records.begin(), records.end(), [&](const std::string& r) {
      return r.rfind(record_start, 0) == 0;
    });
    if (record == records.end()) continue;
    const std::string start = std::string(name) + "=";
    // The replacement goes first, so the reader's value does not stand beside it as a second entry
    // of that name.
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const std::string& e) { return e.rfind(start, 0) == 0; }),
               kept.end());
    // "=" and the value when the reader had one, nothing when not.
    const std::string value = record->substr(record_start.size());
    if (!value.empty() && value[0] == '=') kept.push_back(start + value.substr(1));
  }
  return kept;
}

}  // namespace ebook
