// Arbitrary images: every lookup agrees with the plain search, the walk stays inside the image,
// and a record either inflates or raises the decompression error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "units/archive_image.h"
#include "units/byte_text.h"
#include "units/errors.h"
#include "units/record_walk.h"

namespace {

using ebook::fuzz::Check;

void LookUp(const ebook::ArchiveImage& image, std::string_view name) {
  const auto indexed = image.locate(name);
  // A name the book's own list of internal records leaves out is absent, though a record of that
  // name may follow.
  if (image.listed_absent(ebook::UpperAsciiLetters(name))) {
    Check(!indexed);
    return;
  }
  const auto scanned = image.locate_by_scan(name);
  Check(indexed.has_value() == scanned.has_value());
  if (!indexed) return;
  Check(indexed->marker_offset == scanned->marker_offset);
  Check(indexed->data_end == scanned->data_end);
  Check(indexed->data_begin <= indexed->data_end && indexed->data_end <= image.bytes().size());
  ebook::Bytes data;
  try {
    image.get_record(name, data);
  } catch (const ebook::EZDecompressionError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string file(reinterpret_cast<const char*>(bytes), size);
  // Both ways in: as a whole file (its ELF part skipped) and as a bare archive.
  for (const bool whole_file : {true, false}) {
    const ebook::ArchiveImage image =
        whole_file ? ebook::ArchiveImage(file) : ebook::ArchiveImage(file, 0);
    ebook::RecordWalk walk(image);
    ebook::WalkedRecord record;
    int visited = 0;
    while (walk.next(record) && visited < 200) {
      Check(record.marker_offset >= image.region_begin());
      Check(record.name.data() >= image.bytes().data() &&
            record.name.data() + record.name.size() <= image.bytes().data() + image.bytes().size());
      LookUp(image, record.name);
      ++visited;
    }
    for (const char* name : {"XSE1.KUVE", "xtoc.kuve", "1.htm", "", "A"}) LookUp(image, name);
  }
  return 0;
}
