#include "archive_writer.h"

#include <zlib.h>

#include "archive_format.h"
#include "errors.h"
#include "zlib_inflate.h"

namespace ebook {

Bytes DeflateZlibStream(std::string_view content, int level) {
  z_stream zs{};
  int rc = deflateInit(&zs, level);
  if (rc != Z_OK) throw EZLibError(ZlibErrorText(rc));
  Bytes out(deflateBound(&zs, content.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  rc = deflate(&zs, Z_FINISH);
  const size_t produced = out.size() - zs.avail_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw EZLibError(ZlibErrorText(rc == Z_OK ? Z_BUF_ERROR : rc));
  out.resize(produced);
  return out;
}

void AppendRawRecord(Bytes& archive, std::string_view name, std::string_view compressed) {
  archive += kRecordStartMarker;
  archive += name;
  archive += kNameTerminator;
  archive += compressed;
  archive += kRecordEndMarker;
  archive += name;
}

void AppendRecord(Bytes& archive, std::string_view name, std::string_view content, int level) {
  AppendRawRecord(archive, name, DeflateZlibStream(content, level));
}

}  // namespace ebook
