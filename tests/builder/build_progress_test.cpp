// The progress bar of a long build: drawn in place on a terminal, seldom, cleared at the end, and
// never written anywhere else.
#include "ebook-build/build_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace ebook {
namespace {

using std::chrono::milliseconds;

// A pipe standing in for the terminal, and a clock the test moves.
class Bar : public testing::Test {
 protected:
  // O_NONBLOCK lets Drawn() stop at an empty pipe: its read fails at once there, where a blocking
  // read would wait for good, since the test itself still holds the write end.
  void SetUp() override { ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK), 0); }
  void TearDown() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  // The clock reads now_ anew at each call, so a test lets time pass by adding to now_.
  TerminalProgress Make(bool terminal) {
    return TerminalProgress(pipe_[1], terminal, [this] { return now_; });
  }
  // What was written since the last call.
  std::string Drawn() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

  // Step(3) is 3 files of 100 and 6'000'000 of 200'000'000 bytes, shown as "6.0/200.0 MB": a
  // megabyte is a million bytes here.
  static BuildProgress Step(size_t files_done) {
    return {files_done, 100, files_done * uint64_t{2'000'000}, 200'000'000};
  }

  int pipe_[2] = {-1, -1};
  TerminalProgress::Clock::time_point now_{};
};

TEST_F(Bar, AppearsOnlyWhenTheBuildTakesLongAndIsRedrawnSeldom) {
  TerminalProgress bar = Make(true);
  bar.show(Step(1));
  now_ += milliseconds(499);
  bar.show(Step(2));
  EXPECT_EQ(Drawn(), "") << "a short build shows no bar";

  // 499 + 1 ms: the bar must appear at exactly 500 ms, as below it must be redrawn at exactly 200
  // ms.
  now_ += milliseconds(1);
  bar.show(Step(3));
  const std::string first = Drawn();
  EXPECT_EQ(first.substr(0, 1), "\r");
  EXPECT_NE(first.find("3/100 files"), std::string::npos) << first;
  EXPECT_NE(first.find("6.0/200.0 MB"), std::string::npos) << first;
  EXPECT_EQ(first.find('\n'), std::string::npos) << "redrawn in place";

  now_ += milliseconds(199);
  bar.show(Step(4));
  EXPECT_EQ(Drawn(), "") << "at most five times a second";
  now_ += milliseconds(1);
  bar.show(Step(50));
  EXPECT_NE(Drawn().find("50/100 files"), std::string::npos);
}

TEST_F(Bar, IsClearedAtTheEndSoThatMessagesStartOnACleanLine) {
  {
    TerminalProgress bar = Make(true);
    bar.clear();
    EXPECT_EQ(Drawn(), "") << "nothing drawn, nothing to clear";
    now_ += milliseconds(600);
    bar.show(Step(10));
    // Less the leading carriage return, this is the width of the text that clear() has to blank.
    const size_t drawn = Drawn().size() - 1;
    bar.clear();
    EXPECT_EQ(Drawn(), "\r" + std::string(drawn, ' ') + "\r");
    now_ += milliseconds(600);
    bar.show(Step(20));
    // Empties the pipe, so that at_end holds just what the destructor writes.
    Drawn();
  }
  const std::string at_end = Drawn();
  EXPECT_EQ(at_end.front(), '\r') << "the bar clears itself when it goes";
  EXPECT_EQ(at_end.back(), '\r');
  EXPECT_EQ(at_end.find_first_not_of("\r "), std::string::npos);
}

TEST_F(Bar, WritesNothingWhenNotOnATerminal) {
  {
    TerminalProgress bar = Make(false);
    // Steps of a second are past both delays, so it is the terminal flag that keeps the bar
    // silent.
    for (int i = 0; i < 10; ++i) {
      now_ += milliseconds(1000);
      bar.show(Step(i));
    }
    bar.clear();
  }
  EXPECT_EQ(Drawn(), "");
}

TEST(ProgressLine, FitsTheTerminalsWidth) {
  // The whole line takes 67 columns, 34 without the bar and 29 without the percentage, so widths
  // 200, 40 and 30 each drop one more part; at 8 even the rest is cut.
  const BuildProgress halfway{500, 1000, 52'400'000, 104'800'000};
  EXPECT_EQ(ProgressLine(halfway, 200),
            " 50% [###############---------------] 500/1000 files, 52.4/104.8 MB");
  EXPECT_EQ(ProgressLine(halfway, 40), " 50% 500/1000 files, 52.4/104.8 MB");
  EXPECT_EQ(ProgressLine(halfway, 30), "500/1000 files, 52.4/104.8 MB");
  EXPECT_EQ(ProgressLine(halfway, 8).size(), 8u);
  EXPECT_EQ(ProgressLine({0, 0, 0, 0}, 200).substr(0, 5), "100% ") << "an empty book is done";
}

}  // namespace
}  // namespace ebook
