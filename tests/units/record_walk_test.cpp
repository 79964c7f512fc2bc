/*
 * Checks which records a walk over an archive image yields, in what order and under which names.
 * The cases build image bytes by hand or with the archive writer and wrap them in an ArchiveImage.
 * Those that compare names go through WalkNames, which walks twice, once plainly and once with
 * markers found beforehand, and requires equal results. The last two cases drive the walk
 * themselves, because they compare each name's pointers with the bounds of the image.
 */
#include "units/record_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "units/archive_writer.h"
#include "units/marker_scan.h"

namespace ebook {
namespace {

std::vector<std::pair<std::string, size_t>> Walked(RecordWalk walk) {
  // Names are copied into strings because the walk hands out views into the image, which can be a
  // temporary of the caller.
  std::vector<std::pair<std::string, size_t>> records;
  WalkedRecord record;
  while (walk.next(record)) records.emplace_back(record.name, record.marker_offset);
  return records;
}

// The names of the plain walk; the walk over markers searched on several threads, in small
// pieces, must visit the same records.
std::vector<std::string> WalkNames(const ArchiveImage& image) {
  const auto walked = Walked(RecordWalk(image));
  MarkerScanOptions options;
  // Seven bytes cannot hold two markers, so piece borders cut through crowded ones: a marker at
  // offset 4 spans bytes 4 to 7, but the first piece ends after byte 6.
  options.piece_bytes = 7;
  options.threads = 3;
  std::optional<std::vector<size_t>> markers =
      FindStartMarkers(image.region(), image.region().size() + 1, options);
  EXPECT_TRUE(markers.has_value());
  if (markers) {
    EXPECT_EQ(Walked(RecordWalk(image, std::move(*markers))), walked);
  }
  std::vector<std::string> names;
  for (const auto& [name, offset] : walked) names.push_back(name);
  return names;
}

TEST(RecordWalk, VisitsTheArchivesRecordsInOrder) {
  Bytes bytes;
  AppendRecord(bytes, "XSE1.KUVE", "s");
  AppendRecord(bytes, "2.HTM", "two");
  AppendRecord(bytes, "1.HTM", "one");
  EXPECT_EQ(WalkNames(ArchiveImage(bytes, 0)),
            (std::vector<std::string>{"XSE1.KUVE", "2.HTM", "1.HTM"}));
}

TEST(RecordWalk, NeverVisitsTheProgramsBytes) {
  const Bytes program = "#1!#\0 constant and #1!#FAKE.HTM\xB6 in the program";
  Bytes bytes = program;
  AppendRecord(bytes, "1.HTM", "one");
  EXPECT_EQ(WalkNames(ArchiveImage(bytes, program.size())), std::vector<std::string>{"1.HTM"});
}

TEST(RecordWalk, TrimsNamesAndEndsAnUnterminatedNameAtTheImagesEnd) {
  Bytes bytes;
  AppendRawRecord(bytes, " \t1.HTM ", "data");
  bytes += "#1!#NO TERMINATOR HERE";
  EXPECT_EQ(WalkNames(ArchiveImage(bytes, 0)),
            (std::vector<std::string>{"1.HTM", "NO TERMINATOR HERE"}));
}

TEST(RecordWalk, MarkersInTheLastTenBytesAreNotRecords) {
  struct Case {
    Bytes image;
    size_t expected;
  };
  // The literals are split after \xB6 because a hex escape would otherwise swallow the digits that
  // follow.
  const std::vector<Case> cases = {
      {"#1!#A\xB6"
       "12345",
       1},  // marker at length - 11
      {"#1!#A\xB6"
       "1234",
       0},  // marker at length - 10
      {"#1!#", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WalkNames(ArchiveImage(c.image, 0)).size(), c.expected) << c.image.size();
  }
}

TEST(RecordWalk, OverlappingMarkersAreEachVisitedOnce) {
  // The markers at 0 and 3 share a '#', so the search must resume inside the marker just found.
  const Bytes bytes = "#1!#1!#AB\xB6 and some more bytes";
  EXPECT_EQ(WalkNames(ArchiveImage(bytes, 0)), (std::vector<std::string>{"1!#AB", "AB"}));
}

TEST(RecordWalk, CrowdedMarkersWithoutTerminatorsEnd) {
  Bytes bytes;
  for (int i = 0; i < 50000; ++i) bytes += "#1!#";
  // These ten bytes put the last marker at length - 14; without them the last two markers would
  // not count.
  bytes += "0123456789";
  const ArchiveImage image(bytes, 0);
  RecordWalk walk(image);
  WalkedRecord record;
  size_t count = 0;
  while (walk.next(record)) {
    ++count;
    EXPECT_EQ(record.name.data() + record.name.size(), image.bytes().data() + image.bytes().size());
  }
  EXPECT_EQ(count, 50000u);
}

TEST(RecordWalk, CutAtEveryOffsetStaysInsideTheImage) {
  Bytes full;
  AppendRecord(full, "1.HTM", "one");
  AppendRecord(full, "IMG/A.PNG", "pic");
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    const ArchiveImage image(full.substr(0, cut), 0);
    RecordWalk walk(image);
    WalkedRecord record;
    while (walk.next(record)) {
      EXPECT_GE(record.name.data(), image.bytes().data());
      EXPECT_LE(record.name.data() + record.name.size(),
                image.bytes().data() + image.bytes().size());
    }
  }
}

}  // namespace
}  // namespace ebook
