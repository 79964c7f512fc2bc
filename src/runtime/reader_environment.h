#pragma once
// The launcher runs the viewer with a few variables of its own (where the runtime's libraries
// and plugins are); programs the viewer starts for the reader (a browser for a web link, the
// book again after a self-replacement) must see the reader's own values. The launcher keeps each
// value it replaces as EBOOK_READER_<NAME>: "=" and the value when the reader had one, empty when
// not; the viewer puts them back once Qt has read its own.

#include <string>
#include <vector>

namespace ebook {

// Sets `name` to `value` (unsets it for null) and records the reader's value first. Only the
// names that RestoreReaderEnvironment knows are recorded.
void ReplaceForViewer(const char* name, const char* value);

// Gives every recorded variable its reader's value again and removes the records.
void RestoreReaderEnvironment();

// The same for a copy: `current` holds "NAME=value" entries (as `environ` does, ending in null);
// the result has each recorded variable's reader's value and no records.
std::vector<std::string> ReaderEnvironment(const char* const* current);

}  // namespace ebook
