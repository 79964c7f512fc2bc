#pragma once
// Checks of the settings file against what the viewer reads: names it does not know, and values
// it would refuse or ignore.

#include <string>
#include <string_view>

#include "ebook-build/diagnostics.h"

namespace ebook {

// A warning for every section and every key the viewer does not read, with the nearest known
// name where one is close ("did you mean ...").
void CheckSettingNames(const std::string& path, std::string_view text, Diagnostics& diagnostics);

// A warning for a key given again in the same section, naming both lines: the viewer takes the
// last (settings/settings_text.h).
void CheckRepeatedKeys(const std::string& path, std::string_view text, Diagnostics& diagnostics);

// An error, at its line, for every value the viewer would refuse: a colour text that is neither a
// colour name nor an integer, and an integer setting that is not an integer (the viewer would
// quietly take its default). A warning for an empty or missing DATA, with which the viewer opens
// no page.
void CheckSettingValues(const std::string& path, std::string_view text, Diagnostics& diagnostics);

}  // namespace ebook
