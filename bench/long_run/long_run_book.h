#pragma once
// The book of the long run: many small pages, each with a picture and a style sheet of its own, a
// table of contents with one node per page and the automatic advance switched on.

#include <cstddef>
#include <string>

#include "units/byte_text.h"

namespace ebook::bench {

struct LongRunBookShape {
  size_t page_count = 2000;
  // DATA position 18: '1' extracts the pages into the temporary folder, '0' serves them through
  // the page protocol.
  bool extraction = false;
  // [cNav] interval, whole seconds.
  int interval_seconds = 1;
};

// The page name as the contents and the links write it ("p0001.htm"), 1-based.
std::string LongRunPageName(size_t number);
// The colour that page `number`'s style sheet gives its heading, as the engine reports a computed
// colour ("rgb(1, 7, 13)").
std::string LongRunHeadingColour(size_t number);

// The whole archive: settings, table of contents, then page, style sheet and picture of every
// page, names stored in upper case as the builder stores them.
Bytes BuildLongRunArchive(const LongRunBookShape& shape);

}  // namespace ebook::bench
