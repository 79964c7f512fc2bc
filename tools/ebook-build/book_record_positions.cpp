/*
 * Gives a book an index of where its records lie, in two steps around the writing of the file.
 * Planning puts a placeholder record in front; once the book is written and the offsets are known,
 * the real data goes over it in place. Both steps must agree on the names and their order, since
 * these decide the size.
 */
#include "ebook-build/book_record_positions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "units/archive_format.h"
#include "units/errors.h"
#include "units/record_positions.h"
#include "units/record_positions_writer.h"

namespace ebook {

namespace {

// The views point into the records' own names and must not be used once the vector changes.
std::vector<std::string_view> Names(const std::vector<PlannedRecord>& records) {
  std::vector<std::string_view> names;
  names.reserve(records.size());
  for (const PlannedRecord& record : records) names.push_back(record.name);
  return names;
}

// The data begins after the marker, the name and one more byte.
size_t DataBegin(size_t marker_offset) {
  return marker_offset + kRecordStartMarker.size() + kRecordPositionsRecord.size() + 1;
}

}  // namespace

void PlanRecordPositions(std::vector<PlannedRecord>& records) {
  std::vector<std::string_view> names = Names(records);
  // The index lists itself too, so its own name has to count in the size.
  names.insert(names.begin(), kRecordPositionsRecord);
  // Vouches for nothing until the records are written.
  Bytes placeholder = VoidRecordPositionsData(RecordPositionsContentSize(names));
  const uint64_t size = placeholder.size();
  PlannedRecord planned{Bytes(kRecordPositionsRecord), std::move(placeholder), std::nullopt, size};
  planned.stored_as_is = true;
  records.insert(records.begin(), std::move(planned));
}

void WriteRecordPositions(const std::string& path, const BookPlan& plan,
                          const std::vector<size_t>& offsets, size_t file_size) {
  const std::vector<PlannedRecord>& records = plan.records;
  if (records.empty() || records.front().name != kRecordPositionsRecord ||
      offsets.size() != records.size()) {
    throw EbookError("the record positions were not planned for this book");
  }
  const std::vector<std::string_view> names = Names(records);
  if (!NamesAllowPositions(names)) return;  // the placeholder stays: it vouches for nothing
  const size_t base = offsets.front();
  std::vector<RecordPosition> positions;
  positions.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    // A record ends where the next begins, the last at the end of the file. With offsets 1000 and
    // 1500, a file of 1800 bytes and frames of 30, the positions are 0 and 500 and the data sizes
    // 470 and 270.
    const size_t end = i + 1 < offsets.size() ? offsets[i + 1] : file_size;
    const size_t frame = RecordFrameSize(records[i].name);
    if (end < offsets[i] + frame) throw EbookError("the book's records are not where written");
    positions.push_back({records[i].name, offsets[i] - base, end - offsets[i] - frame});
  }
  const Bytes data = RecordPositionsData(std::move(positions));
  // The data is written in place: a longer one would run into the next record, a shorter one would
  // leave placeholder bytes behind.
  if (data.size() != records.front().content.size()) {
    throw EbookError("the record positions do not fit their place");
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw EFCreateError(path, errno);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t wrote = ::pwrite(fd, data.data() + done, data.size() - done,
                                   static_cast<off_t>(DataBegin(base) + done));
    // An interrupted call is repeated, and a short write goes on from where it stopped.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Saved before the close, which may change errno. A write of zero bytes sets no errno, so
      // EIO is reported.
      const int cause = wrote < 0 ? errno : EIO;
      ::close(fd);
      throw EFCreateError(path, cause);
    }
    done += static_cast<size_t>(wrote);
  }
  // Closing can be the first to report a failed write, so its result counts as well.
  if (::close(fd) != 0) throw EFCreateError(path, errno);
}

}  // namespace ebook
