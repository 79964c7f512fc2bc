#pragma once
// Which files a portable book's runtime holds, found from the built viewer and the Qt it runs
// on: the viewer, its Qt libraries and plugins, the web engine's helper process and resources,
// less what every desktop has.

#include <string>
#include <vector>

#include "ebook-build/runtime_gather_error.h"

namespace ebook {

// One file of a portable book's runtime folder.
struct RuntimeFile {
  std::string name;     // its path inside the runtime folder, "lib/libQt6Core.so.6"
  std::string source;   // the file copied (links followed); empty when `content` is the file
  std::string content;  // the bytes of a file made here (qt.conf)
  bool executable = false;
  // The system's file whose licence this one takes, when that is not `source`: the one `content`
  // was made from, the list a generated database was made from.
  std::string origin;
};

// Qt's own settings file at the runtime's top, and the one beside the helper process in libexec/.
inline constexpr const char* kRuntimeQtConf =
    "[Paths]\nPrefix=.\nLibraries=lib\nPlugins=plugins\nLibraryExecutables=libexec\nData=.\n"
    "Translations=translations\n";
inline constexpr const char* kRuntimeLibexecQtConf =
    "[Paths]\nPrefix=..\nLibraries=lib\nPlugins=plugins\nLibraryExecutables=libexec\nData=.\n"
    "Translations=translations\n";

// Everything the viewer at `viewer` needs to run on a desktop without Qt, in a fixed order
// (sorted by name), each name once. `launcher` is the launcher program, which the runtime also
// carries as the web engine's helper entry. Throws RuntimeGatherError naming what is missing.
std::vector<RuntimeFile> GatherRuntimeFiles(const std::string& viewer, const std::string& launcher);

// Refuses a name that could leave the runtime folder: empty, absolute, or with an empty, "." or
// ".." part.
void CheckRuntimeName(const std::string& name);

}  // namespace ebook
