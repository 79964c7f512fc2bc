// What the record index buys: the look-up of a large book's last record through the index, against
// the same look-up by a plain search from the image's start, and locating against inflating.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_times.h"
#include "synthetic_book.h"
#include "units/archive_image.h"
#include "units/zlib_inflate.h"

namespace ebook::bench {
namespace {

class LookupBook {
 public:
  LookupBook() {
    const std::vector<BookPage> pages = MakeSyntheticPages();
    content_bytes_ = TotalContentBytes(pages);
    last_name_ = pages.back().name;
    last_content_bytes_ = pages.back().content.size();
    record_count_ = pages.size() + 2;  // and the settings and contents records
    image_ = ArchiveImage(BuildArchive(pages), 0);
    const std::optional<RecordLocation> where = image_.locate(last_name_);
    const std::optional<RecordLocation> scanned = image_.locate_by_scan(last_name_);
    Bytes content;
    image_.get_record(last_name_, content);
    if (!where || !scanned || where->data_begin != scanned->data_begin ||
        where->data_end != scanned->data_end || content != pages.back().content) {
      std::fprintf(stderr, "the synthetic book does not read back its last record\n");
      std::exit(1);
    }
    last_data_ = image_.bytes().substr(where->data_begin, where->data_end - where->data_begin);
  }

  const ArchiveImage& image() const { return image_; }  // its index already built
  const std::string& last_name() const { return last_name_; }
  std::string_view last_data() const { return last_data_; }

  std::string describe() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%zu records, %.1f MB image, %.1f MB of content; last record %s: %zu bytes "
                  "deflated to %zu",
                  record_count_, image_.bytes().size() / 1e6, content_bytes_ / 1e6,
                  last_name_.c_str(), last_content_bytes_, last_data_.size());
    return text;
  }

 private:
  ArchiveImage image_;
  std::string last_name_;
  std::string_view last_data_;
  size_t content_bytes_ = 0;
  size_t last_content_bytes_ = 0;
  size_t record_count_ = 0;
};

const LookupBook& Book() {
  static const LookupBook book;
  return book;
}

// Once per image: the first look-up of a fresh image builds its index. Copying the book into the
// fresh image is not timed.
void BM_IndexBuild(benchmark::State& state) {
  const LookupBook& book = Book();
  const Bytes file(book.image().bytes());
  for (auto _ : state) {
    const ArchiveImage fresh(file, 0);
    const auto begin = std::chrono::steady_clock::now();
    std::optional<RecordLocation> where = fresh.locate(book.last_name());
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(where);
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(BM_IndexBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Locate(benchmark::State& state) {
  const LookupBook& book = Book();
  for (auto _ : state) {
    std::optional<RecordLocation> where = book.image().locate(book.last_name());
    benchmark::DoNotOptimize(where);
  }
}
BENCHMARK(BM_Locate);

void BM_Inflate(benchmark::State& state) {
  const LookupBook& book = Book();
  for (auto _ : state) {
    Bytes content = InflateZlibStream(book.last_data());
    benchmark::DoNotOptimize(content.data());
  }
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMicrosecond);

// The same record with zlib alone, the inflater that judges what libdeflate refuses.
void BM_InflateWithZlib(benchmark::State& state) {
  const LookupBook& book = Book();
  for (auto _ : state) {
    Bytes content = InflateWithZlib(book.last_data());
    benchmark::DoNotOptimize(content.data());
  }
}
BENCHMARK(BM_InflateWithZlib)->Unit(benchmark::kMicrosecond);

void BM_GetRecord(benchmark::State& state) {
  const LookupBook& book = Book();
  for (auto _ : state) {
    Bytes content;
    book.image().get_record(book.last_name(), content);
    benchmark::DoNotOptimize(content.data());
  }
}
BENCHMARK(BM_GetRecord)->Unit(benchmark::kMicrosecond);

// The look-up as the format describes it: search the image from its start, then inflate.
void BM_LinearLookup(benchmark::State& state) {
  const LookupBook& book = Book();
  const std::string_view bytes = book.image().bytes();
  for (auto _ : state) {
    const std::optional<RecordLocation> where = book.image().locate_by_scan(book.last_name());
    Bytes content =
        InflateZlibStream(bytes.substr(where->data_begin, where->data_end - where->data_begin));
    benchmark::DoNotOptimize(content.data());
  }
}
BENCHMARK(BM_LinearLookup)->Unit(benchmark::kMillisecond);

void PrintSummary(const RunTimes& times) {
  std::printf("\nLast record of the book, median where repeated:\n");
  PrintRatio(times, "locate / inflate", "BM_Locate", "BM_Inflate", RatioForm::kPercent,
             {Bound::kBelow, 0.05});
  PrintRatio(times, "zlib alone / inflate (libdeflate)", "BM_InflateWithZlib", "BM_Inflate",
             RatioForm::kFactor, {Bound::kAtLeast, 1.5});
  PrintRatio(times, "linear look-up / get_record", "BM_LinearLookup", "BM_GetRecord",
             RatioForm::kFactor, {Bound::kAtLeast, 100});
  const std::optional<double> build = times.seconds("BM_IndexBuild");
  if (!build) return;
  std::printf("%-44s %10s\n", "index build, once per image", FormatSeconds(*build).c_str());
  const std::optional<double> linear = times.seconds("BM_LinearLookup");
  const std::optional<double> indexed = times.seconds("BM_GetRecord");
  if (linear && indexed && *linear > *indexed) {
    std::printf("%-44s %10.2f look-ups\n", "index build paid back after",
                *build / (*linear - *indexed));
  }
}

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("book", ebook::bench::Book().describe());
  ebook::bench::RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  ebook::bench::PrintSummary(times);
  benchmark::Shutdown();
  return 0;
}
