#include "ebook-build/record_stream.h"

#include <atomic>
#include <thread>

#include "ebook-build/ordered_work.h"
#include "ebook-build/record_compression.h"
#include "os/os_files.h"
#include "os/usable_cores.h"
#include "units/archive_writer.h"
#include "units/errors.h"
#include "units/search_index_format.h"

namespace ebook {

namespace {

struct StreamedRecord {
  Bytes raw;  // the whole record as it stands in the archive; empty when nothing is written
  Diagnostics diagnostics;
  AnchorChecks anchors;                  // the page's places and its links into pages
  SearchIndexWriter::SharedGrams grams;  // of a page the search reads, for the search index
};

// A page's grams take at most four bytes for each of its bytes and its pairs of bytes.
size_t InFlightCost(const PlannedRecord& record, bool indexed) {
  const auto size = static_cast<size_t>(record.size);
  return indexed && record.page && IsSearchedRecordName(record.name) ? size * 5 : size;
}

void CopyInto(const Diagnostics& from, Diagnostics& to) {
  for (const Diagnostic& d : from.all()) {
    if (d.severity == Severity::kError) {
      to.error(d.path, d.line, d.text);
    } else {
      to.warning(d.path, d.line, d.text, d.kind);
    }
  }
}

unsigned ThreadCount(unsigned asked) {
  if (asked > 0) return asked;
  return static_cast<unsigned>(UsableCores());
}

}  // namespace

std::vector<size_t> StreamBookRecords(const BookPlan& plan, const RecordStreamLimits& limits,
                                      AtomicFile* out, Diagnostics& diagnostics) {
  const std::vector<PlannedRecord>& records = plan.records;
  // The records the caller writes after these come last.
  size_t stream_count = records.size();
  while (stream_count > 0 && records[stream_count - 1].written_after_streaming) --stream_count;
  // Read by the workers: once the build has failed, deflating is wasted work.
  std::atomic<bool> failed{out == nullptr || diagnostics.has_errors()};

  const auto make = [&](size_t i) {
    const PlannedRecord& record = records[i];
    StreamedRecord streamed;
    Bytes page_content;
    const Bytes* content = &record.content;
    std::string path = plan.folder.root;
    if (record.page) {
      const PageFile& page = plan.folder.pages[*record.page];
      path = page.file.disk_path;
      // Refused before reading, so that no file can take more memory than a record may hold.
      if (const auto problem = RecordSizeProblem(record.name, record.size)) {
        streamed.diagnostics.error(path, *problem);
        return streamed;
      }
      if (const int error = ReadWholeFileError(page.file.disk_path, page_content); error != 0) {
        streamed.diagnostics.error(path, "cannot read the file: " + FileErrorText(error));
        return streamed;
      }
      CheckPageLinks(page, page_content, plan.page_names, streamed.diagnostics, streamed.anchors);
      content = &page_content;
    }
    if (failed.load(std::memory_order_relaxed)) return streamed;
    if (limits.search_index != nullptr && record.page && IsSearchedRecordName(record.name))
      streamed.grams = limits.search_index->share(PageGrams(*content));
    try {
      AppendRawRecord(streamed.raw, record.name,
                      record.stored_as_is ? *content : CompressRecord(record.name, *content));
    } catch (const EbookError& error) {
      streamed.diagnostics.error(path, error.what());
    }
    return streamed;
  };

  std::vector<size_t> offsets;
  offsets.reserve(stream_count);
  BuildProgress progress;
  progress.files_total = stream_count;
  for (size_t i = 0; i < stream_count; ++i) progress.bytes_total += records[i].size;

  AnchorChecks anchors = plan.anchors;
  const auto take = [&](size_t i, StreamedRecord& streamed) {
    CopyInto(streamed.diagnostics, diagnostics);
    anchors.take(streamed.anchors);
    if (streamed.diagnostics.has_errors()) failed = true;
    if (!failed) {
      offsets.push_back(out->size());
      out->write(streamed.raw);
      if (limits.search_index != nullptr && records[i].page &&
          IsSearchedRecordName(records[i].name))
        limits.search_index->add_page(records[i].name, std::move(streamed.grams));
    }
    ++progress.files_done;
    progress.bytes_done += records[i].size;
    if (limits.progress) limits.progress(progress);
  };

  OrderedWorkLimits work;
  work.threads = ThreadCount(limits.threads);
  work.budget = limits.budget > 0 ? limits.budget : kRecordsInFlightBudget;
  // A page counts from its reading until its record is written: its content, then its record
  // and its grams.
  const bool indexed = limits.search_index != nullptr;
  const auto cost = [&records, indexed](size_t i) { return InFlightCost(records[i], indexed); };
  RunInOrder<StreamedRecord>(stream_count, work, cost, make, take);
  // Only now is every page's list of places known.
  anchors.report(plan.page_names, diagnostics);
  return offsets;
}

}  // namespace ebook
