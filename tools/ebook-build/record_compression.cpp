#include "ebook-build/record_compression.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "units/archive_format.h"
#include "units/errors.h"
#include "units/zlib_inflate.h"

namespace ebook {

namespace {

// Deflates `content`, ending a block (with a sync flush) at each of the sorted `cuts`, so the
// bytes on either side of a cut never stand next to each other in the output.
Bytes Deflate(std::string_view content, int level, const std::vector<size_t>& cuts) {
  z_stream zs{};
  int rc = deflateInit(&zs, level);
  if (rc != Z_OK) throw EZLibError(ZlibErrorText(rc));
  Bytes out;
  char buffer[1 << 16];
  size_t done = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const bool last = i == cuts.size();
    const size_t until = last ? content.size() : cuts[i];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + done));
    zs.avail_in = static_cast<uInt>(until - done);
    done = until;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&zs);
        throw EZLibError(ZlibErrorText(rc));
      }
      out.append(buffer, sizeof buffer - zs.avail_out);
    } while (last ? rc != Z_STREAM_END : zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return out;
}

bool HoldsMarker(const Bytes& data, std::string_view end_marker) {
  return data.find(kRecordStartMarker) != Bytes::npos || data.find(end_marker) != Bytes::npos;
}

// Two bytes into every marker the content holds.
std::vector<size_t> MarkerCuts(std::string_view content, std::string_view end_marker) {
  std::vector<size_t> cuts;
  for (const std::string_view marker : {kRecordStartMarker, end_marker}) {
    for (size_t at = content.find(marker); at != std::string_view::npos;
         at = content.find(marker, at + 1)) {
      cuts.push_back(at + 2);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

}  // namespace

std::optional<std::string> RecordSizeProblem(std::string_view name, uint64_t size) {
  if (size <= kMaxRecordContent) return std::nullopt;
  return "the record " + Bytes(name) + " is larger than a record may be (" +
         MaxRecordContentText() + "): the viewer would refuse it";
}

Bytes CompressRecord(std::string_view name, std::string_view content) {
  if (const auto problem = RecordSizeProblem(name, content.size())) throw EbookError(*problem);
  const Bytes end_marker = Bytes(kRecordEndMarker) + Bytes(name);
  // Almost always the first try is the book's bytes; a marker in compressed bits is chance, and
  // another level moves the bits.
  for (const int level : {kBookDeflateLevel, 9, 1}) {
    Bytes data = Deflate(content, level, {});
    if (!HoldsMarker(data, end_marker)) return data;
  }
  // Content deflate cannot shrink (pictures) is kept byte for byte, markers and all: cut them.
  Bytes data = Deflate(content, kBookDeflateLevel, MarkerCuts(content, end_marker));
  if (!HoldsMarker(data, end_marker)) return data;
  throw EbookError("the record " + Bytes(name) +
                   " cannot be stored without a record marker inside its data");
}

}  // namespace ebook
