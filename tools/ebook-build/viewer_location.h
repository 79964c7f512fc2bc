#pragma once
// Where the builder finds the viewer it copies when no --viewer is given, by its own place: where
// an installation puts it (<prefix>/libexec/ebook/ebook for <prefix>/bin/ebook-build), or beside
// the builder, as in a build folder (bin/ebook next to bin/ebook-build).

#include <string>
#include <vector>

namespace ebook {

// The places to look, in order, for a builder that lies in `builder_folder`. The installed place
// comes first, so that an unrelated program named `ebook` beside an installed builder (in
// /usr/local/bin, say) is never taken.
std::vector<std::string> ViewerPlaces(const std::string& builder_folder);

// The first of ViewerPlaces that is a file. When none is, the place beside the builder, which the
// error then names: a build folder without a viewer is the usual cause.
std::string FindViewer(const std::string& builder_folder);

}  // namespace ebook
