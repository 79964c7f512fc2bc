#include "window_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWebEnginePage>

#include "controls/toc_stream.h"
#include "engine/engine_process.h"
#include "os/os_files.h"
#include "platform/message_boxes.h"
#include "units/archive_writer.h"
#include "units/exe_image.h"

namespace ebook {
namespace {

namespace fs = std::filesystem;

fs::path& Root() {
  static fs::path root;
  return root;
}

// The folders of the test that runs now: until the first test starts, the program's own.
fs::path& CurrentFolder() {
  static fs::path current;
  return current;
}

// One application for the whole program, made before the first test and ended after the last;
// the folders it works in are the program's own.
class WindowTestEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ebook-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Root() = pattern;
    CurrentFolder() = Root();
    fs::create_directories(Root() / "tmp");
    fs::create_directories(Root() / "config");
    setenv("TMPDIR", (Root() / "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
    PrepareEngineProcess();
    static int argc = 1;
    static char name[] = "viewer_window_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    SetMessageBoxMode(MessageBoxMode::kRecord);
  }
  void TearDown() override {
    app_.reset();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
  }

 private:
  std::unique_ptr<QApplication> app_;
};

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new WindowTestEnvironment);

// Every test starts from empty folders of its own, so that no bookmark, settings file or page
// folder of an earlier test in the same process is seen, whatever the order. They are removed
// with the root at the end: objects of a test deleted later by the event loop may still use them.
class FreshFoldersPerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    CurrentFolder() = Root() / "tests" / std::to_string(++count_);
    fs::create_directories(CurrentFolder() / "tmp");
    fs::create_directories(CurrentFolder() / "config");
    setenv("TMPDIR", (CurrentFolder() / "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (CurrentFolder() / "config").c_str(), 1);
  }

 private:
  int count_ = 0;
};

const bool kFreshFolders = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshFoldersPerTest);
  return true;
}();

}  // namespace

std::string TestTempFolder() {
  return (CurrentFolder() / "tmp").string();
}
std::string TestConfigFolder() {
  return (CurrentFolder() / "config").string();
}

TestBook& TestBook::Add(std::string_view name, std::string_view content) {
  AppendRecord(archive_, name, content);
  return *this;
}

TestBook& TestBook::AddCorrupt(std::string_view name) {
  AppendRawRecord(archive_, name, "this is not a zlib stream");
  return *this;
}

bool TestBook::WriteProgram(const std::string& viewer_path, const std::string& path) const {
  Bytes viewer;
  return ReadWholeFile(viewer_path, viewer) && WriteWholeFile(path, viewer + archive_, 0755);
}

TestBook& TestBook::AddRaw(std::string_view name, std::string_view data) {
  AppendRawRecord(archive_, name, data);
  return *this;
}

TestBook& TestBook::Settings(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Add("XSE1.KUVE", text);
}

TestBook& TestBook::Toc(const std::vector<std::pair<std::string, std::string>>& nodes) {
  TocTree tree;
  for (const auto& [caption, page] : nodes) {
    auto node = std::make_unique<TocNode>();
    node->caption = caption;
    node->data = MakeTocNodeData(caption, page);
    tree.top_level.push_back(std::move(node));
  }
  return Add("XTOC.KUVE", WriteTocStream(tree));
}

void TestBook::Use() const {
  ExeImage() = ArchiveImage(archive_, 0);
}

std::string Data(const std::vector<std::pair<int, char>>& flags) {
  std::string data(34, '0');
  for (const auto& [position, flag] : flags) data[static_cast<size_t>(position - 1)] = flag;
  return data;
}

namespace {

Bytes Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

Bytes ZeroBomb(size_t size) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 1), Z_OK);
  const std::string zeros(1 << 20, '\0');
  Bytes out;
  char buffer[1 << 16];
  for (size_t left = size;;) {
    const size_t piece = std::min(left, zeros.size());
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = static_cast<uInt>(piece);
    left -= piece;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      rc = deflate(&zs, flush);
      out.append(buffer, sizeof buffer - zs.avail_out);
    } while (zs.avail_out == 0);
    if (rc == Z_STREAM_END) break;
  }
  deflateEnd(&zs);
  return out;
}

Bytes PngPicture() {
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(Qt::blue);
  return Encoded(image, "PNG");
}

Bytes BmpPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  return Encoded(image, "BMP");
}

Bytes RunLengthBmp(int width, int height) {
  Bytes file;
  auto u16 = [&](uint32_t value) {
    file.push_back(static_cast<char>(value & 0xFF));
    file.push_back(static_cast<char>(value >> 8 & 0xFF));
  };
  auto u32 = [&](uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
  };
  constexpr uint32_t kPixelsAt = 14 + 40 + 2 * 4;
  constexpr uint32_t kPixelBytes = 2;
  file += "BM";
  u32(kPixelsAt + kPixelBytes);
  u32(0);
  u32(kPixelsAt);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);  // planes
  u16(8);  // bits a pixel
  u32(1);  // run-length, 8 bits
  u32(kPixelBytes);
  u32(0);
  u32(0);
  u32(2);  // colours: black and white
  u32(0);
  u32(0x000000);
  u32(0xFFFFFF);
  u16(0x0100);  // end of the picture
  return file;
}

bool WaitUntil(const std::function<bool()>& done, int limit_ms) {
  QTimer wake;
  wake.start(5);
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limit_ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return done();
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  WaitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

QVariant RunScript(QWebEnginePage* page, const QString& script) {
  // An answer that comes after the wait gave up must find its place still there.
  struct Answer {
    QVariant value;
    bool given = false;
  };
  auto answer = std::make_shared<Answer>();
  page->runJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->given = true;
  });
  WaitUntil([&] { return answer->given; }, 10000);
  return answer->value;
}

std::vector<std::string> PageFoldersInTemp() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(TestTempFolder())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.starts_with("TMP")) folders.push_back(entry.path().string());
  }
  return folders;
}

}  // namespace ebook
