// Whole-program runs of books made to be hostile or careless, as a reader starts them: what each
// makes the program hold at its peak against a plain book's run, that the program ends by itself
// through its normal closing path, what the reader is told, and what is left in the temporary
// folder afterwards.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "os/os_files.h"
#include "units/zlib_inflate.h"
#include "window_fixture.h"

extern char** environ;

namespace ebook {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  bool ended = false;  // by itself, within the wait
  int exit_code = -1;
  size_t peak_bytes = 0;  // the program's own resident peak, not its engine helpers'
  std::string errors;
};

// Starts `program` offscreen with the first-page probe, which closes the window as a reader would
// once the first page has loaded (or at once when start-up opened none).
ProgramRun Start(const fs::path& program, const fs::path& folder) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  for (const char* variable : {"QT_QPA_PLATFORM=offscreen", "EBOOK_STARTUP_PROBE=1"})
    environment.emplace_back(variable);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string errors_path = (folder / "errors.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  ProgramRun run;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  pid_t done = 0;
  while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  } else {
    run.ended = true;
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_bytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
  ReadWholeFile(errors_path, run.errors);
  return run;
}

struct HostileBook {
  const char* name;
  std::function<TestBook()> make;
  // What the program may hold beyond a plain book's peak.
  size_t allowed_extra;
  // A line the reader must be told (on stderr, where the probe echoes every box).
  const char* told;
  // 1 where the first page is the viewer's page in place of one it cannot read.
  int exit_code = 0;
};

void PrintTo(const HostileBook& book, std::ostream* out) {
  *out << book.name;
}

constexpr size_t kMiB = size_t{1} << 20;
// Past the bound on one record's content, twice over.
const Bytes& Bomb() {
  static const Bytes bomb = ZeroBomb(2 * kMaxRecordContent);
  return bomb;
}
// One record costs the bound and a little besides.
constexpr size_t kOneRecord = kMaxRecordContent + kMaxRecordContent / 4;
// Nothing in the book asks for much: the window and its surfaces only.
constexpr size_t kNothingLarge = 64 * kMiB;

TestBook Plain(const std::string& data = Data({}), const std::string& sizes = "") {
  TestBook book;
  book.Add("1.HTM", "<html><body><p id=\"t\">page one</p></body></html>");
  std::vector<std::string> lines = {"[cSettings]", "DATA=" + data,      "home=1.htm",
                                    "[cEve]",      "width=400",         "height=300",
                                    "[cInfo]",     "title=Hostile book"};
  if (!sizes.empty())
    lines = {"[cSettings]", "DATA=" + data, "home=1.htm",        "[cEve]",
             sizes,         "[cInfo]",      "title=Hostile book"};
  book.Settings(lines);
  return book;
}

// A picture at the most pixels a bitmap may have (24-bit, red), far larger than any button it is
// drawn on, as the record's zlib stream: made row by row, so that this process never holds the
// picture (a program it starts would count this process's peak as its own). The viewer inflates
// one such record at a time, in the same memory each time, and keeps only the pixels drawn.
const Bytes& LargePicture() {
  static const Bytes stream = [] {
    constexpr uint32_t kWidth = 8192, kHeight = 4096, kRow = kWidth * 3;
    Bytes header = "BM";
    const auto put = [&header](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) header += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(54 + kRow * kHeight, 4), put(0, 4), put(54, 4), put(40, 4), put(kWidth, 4);
    put(kHeight, 4), put(1, 2), put(24, 2), put(0, 4), put(kRow * kHeight, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    Bytes row;
    for (uint32_t x = 0; x < kWidth; ++x) row += std::string("\x00\x00\xFF", 3);
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 6), Z_OK);
    Bytes out;
    char buffer[1 << 16];
    const auto feed = [&](const Bytes& piece, int flush) {
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      zs.avail_in = static_cast<uInt>(piece.size());
      do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        deflate(&zs, flush);
        out.append(buffer, sizeof buffer - zs.avail_out);
      } while (zs.avail_out == 0);
    };
    feed(header, Z_NO_FLUSH);
    for (uint32_t y = 0; y < kHeight; ++y) feed(row, y + 1 == kHeight ? Z_FINISH : Z_NO_FLUSH);
    deflateEnd(&zs);
    return out;
  }();
  return stream;
}
constexpr size_t kOneLargePicture = size_t{8192} * 4096 * 3 + kNothingLarge;

const HostileBook kHostileBooks[] = {
    {"BombAsTheFirstPage",
     [] {
       TestBook book;
       book.AddRaw("1.HTM", Bomb()).Settings({"[cSettings]", "DATA=" + Data({}), "home=1.htm"});
       return book;
     },
     kOneRecord, "first page failed", 1},
    {"BombAsTheSettings",
     [] {
       TestBook book;
       book.AddRaw("XSE1.KUVE", Bomb()).Add("1.HTM", "<p>one</p>");
       return book;
     },
     kOneRecord, "The record XSE1.KUVE (the book's settings) of this book cannot be read"},
    {"BombAsAButtonPicture",
     [] {
       return Plain(Data({{1, '1'}})).AddRaw("B1.KUVE", Bomb());
     },
     kOneRecord,
     "The record B1.KUVE (the picture of toolbar button 1) of this book cannot be read"},
    {"BombAsAPageWhileExtracting",
     [] {
       TestBook book;
       book.AddRaw("0.HTM", Bomb());
       return book.Add("1.HTM", "<p id=\"t\">one</p>")
           .Settings({"[cSettings]", "DATA=" + Data({{18, '1'}}), "home=1.htm"});
     },
     kOneRecord, "0.HTM: it unpacks to more than 256 MB, the most one record may hold"},
    {"AWidthOfTwoBillionAndANegativeHeight",
     [] { return Plain(Data({}), "width=2000000000\r\nheight=-5"); }, kNothingLarge,
     "first page complete"},
    {"TheLargestWidgetWidth", [] { return Plain(Data({}), "width=16777215\r\nheight=600"); },
     kNothingLarge, "first page complete"},
    {"TenLargeToolbarPictures",
     [] {
       TestBook book = Plain(Data({{1, '1'}, {2, '1'}, {3, '1'}, {4, '1'}, {5, '1'}, {16, '1'}}));
       for (int button = 1; button <= 10; ++button)
         book.AddRaw("B" + std::to_string(button) + ".KUVE", LargePicture());
       return book.AddRaw("LOGO.KUVE", LargePicture());
     },
     kOneLargePicture, "first page complete"},
    {"ThirtyTwoThousandPixelsSquare", [] { return Plain(Data({}), "width=32768\r\nheight=32768"); },
     kNothingLarge, "first page complete"},
};

class HostileBooks : public testing::TestWithParam<HostileBook> {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(TestTempFolder()) /
        ("hostile-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path WriteBook(const TestBook& book, const std::string& name) {
    const fs::path path = folder_ / name;
    EXPECT_TRUE(book.WriteProgram(EBOOK_VIEWER_PATH, path.string()));
    return path;
  }

  fs::path folder_;
};

TEST_P(HostileBooks, CostWhatAPlainBookCostsPlusTheirBoundAndEndBySelves) {
  const ProgramRun plain = Start(WriteBook(Plain(), "plain"), folder_);
  ASSERT_TRUE(plain.ended && plain.exit_code == 0) << plain.errors;
  const ProgramRun run = Start(WriteBook(GetParam().make(), "hostile"), folder_);
  EXPECT_TRUE(run.ended) << "the program did not end by itself\n" << run.errors;
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.errors;
  EXPECT_LE(run.peak_bytes, plain.peak_bytes + GetParam().allowed_extra)
      << "peak " << run.peak_bytes / kMiB << " MiB against a plain book's "
      << plain.peak_bytes / kMiB << " MiB";
  EXPECT_NE(run.errors.find(GetParam().told), std::string::npos) << run.errors;
  EXPECT_TRUE(PageFoldersInTemp().empty());
}

INSTANTIATE_TEST_SUITE_P(Books, HostileBooks, testing::ValuesIn(kHostileBooks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ebook
