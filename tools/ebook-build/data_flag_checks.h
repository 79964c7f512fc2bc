#pragma once
// Checks of [cSettings] DATA against the positions the viewer reads (settings/data_positions.h).

#include <string>
#include <string_view>

#include "ebook-build/diagnostics.h"

namespace ebook {

// An error when DATA holds anything but digits; a warning when it is shorter or longer than the
// positions the viewer reads, and for every digit the viewer gives no meaning at its position,
// naming what the position switches and its values. An empty or missing DATA is left to
// CheckSettingValues.
void CheckDataFlags(const std::string& path, std::string_view settings_text,
                    Diagnostics& diagnostics);

}  // namespace ebook
