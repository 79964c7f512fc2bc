// Sizes from the book that are larger than the screen, or none at all, in the real windows: the
// main window, the splash and the pictures come up within the screen's available area.
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QScreen>
#include <cstdlib>

#include "platform/bitmap_picture.h"
#include "units/exe_image.h"
#include "viewer/splash_screen.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class ScreenFit : public WindowTest {
 protected:
  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

// The outer size, frame included, is what the book asks for within the available area, the
// settings' default where it asks for zero or less; a centred window is centred on the area.
TEST_F(ScreenFit, WindowSizesComeUpWithinTheAvailableArea) {
  const QRect area = Area();
  const int w = area.width();
  const int h = area.height();
  struct Case {
    std::string width, height;
    std::vector<std::pair<int, char>> flags;
    QSize outer;
  } cases[] = {
      {"2000000000", "-5", {}, QSize(w, std::min(480, h))},
      {"16777215", "600", {}, QSize(w, std::min(600, h))},
      {"$7FFFFFFF", "600", {{29, '2'}, {30, '0'}}, QSize(w, std::min(600, h))},
      {"16384", "16384", {{29, '1'}, {30, '0'}}, QSize(w, h)},  // fixed at the area's size
      {"0", "-2147483648", {{29, '3'}}, QSize(std::min(640, w), std::min(480, h))},
      {"300", "2147483647", {{29, '2'}, {30, '9'}}, QSize(300, h)},  // the system's placement
  };
  for (const Case& c : cases) {
    TestBook book = PagesBook();
    book.Settings({"[cSettings]", "DATA=" + Data(c.flags), "home=1.htm", "[cEve]",
                   "width=" + c.width, "height=" + c.height});
    auto window = Open(book);
    const std::string what = c.width + "x" + c.height;
    EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry().size() == c.outer; }, 5000))
        << what << ": " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height();
    EXPECT_TRUE(area.contains(window->frameGeometry())) << what;
    EXPECT_TRUE(WaitForPage(*window)) << what;
    ClearRecordedMessages();
  }
}

// A window that starts maximised fills the area, and comes back from it within the area, not at
// the book's size.
TEST_F(ScreenFit, MaximisedWindowIsRestoredWithinTheArea) {
  TestBook book = PagesBook();
  book.Settings({"[cSettings]", "DATA=" + Data({{29, '2'}, {30, '2'}}), "home=1.htm", "[cEve]",
                 "width=16777215", "height=600"});
  auto window = Open(book);
  const QRect area = Area();
  EXPECT_TRUE(WaitUntil([&] { return window->frameGeometry() == area; }, 5000));
  window->showNormal();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return !(window->windowState() & Qt::WindowMaximized) &&
               window->frameGeometry().width() == area.width();
      },
      5000))
      << window->frameGeometry().width();
  EXPECT_TRUE(area.contains(window->frameGeometry()));
  EXPECT_TRUE(WaitForPage(*window));
}

// The splash takes its picture's size (the program entry sizes it so), at most the area's.
TEST_F(ScreenFit, SplashLargerThanTheScreenIsBoundedByIt) {
  const QRect area = Area();
  const QSize picture(area.width() * 3, area.height() * 2);
  TestBook book;
  book.Add("XSEI.KUVE", "5").Add("XSE0.KUVE", RunLengthBmp(picture.width(), picture.height()));
  const Bytes archive = book.archive();
  QPointer<TSplashScreen> splash =
      new TSplashScreen([archive] { ExeImage() = ArchiveImage(archive, 0); });
  // Decoded at the area's size at most, its proportions kept.
  EXPECT_EQ(splash->PictureSize(), QSize(area.width(), area.height() * 2 / 3));
  splash->resize(picture);
  splash->CentreOnScreen();
  EXPECT_EQ(splash->size(), area.size());
  EXPECT_TRUE(RecordedMessages().empty());
  delete splash.data();
}

// The logo is drawn as stored up to the area's size, in a picture box no larger than the area.
TEST_F(ScreenFit, LogoLargerThanTheScreenIsBoundedByIt) {
  const QRect area = Area();
  TestBook book = PagesBook();
  book.Add("LOGO.KUVE", RunLengthBmp(area.width() * 4, area.height() * 3))
      .Settings({"[cSettings]", "DATA=" + Data({{1, '1'}, {16, '1'}}), "home=1.htm"});
  auto window = Open(book);
  ASSERT_TRUE(window->CreationCompleted());
  EXPECT_EQ(window->Image1->pixmap().size(), QSize(area.width(), area.height() * 3 / 4));
  EXPECT_EQ(window->Image1->width(), area.width());
  EXPECT_LE(window->Image1->height(), area.height());
  EXPECT_LE(window->frameGeometry().width(), area.width());
}

// Headers that claim more pixels than a picture may have are refused as invalid before the
// decoder allocates them, whatever limit Qt's image reader sets itself (lifted here).
TEST_F(ScreenFit, BitmapHeadersWithHugeSizesAreRefused) {
  const int qt_limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(0);
  struct Case {
    int width, height;
    bool loads;
  } cases[] = {
      {12000, 12000, false},  // hundreds of megabytes without the bound
      {100000, 100000, false}, {16777215, 16777215, false}, {100000, -100000, false},  // top-down
      {8192, 4096, true},  // just at the bound
      {8192, 4097, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    try {
      const QPixmap picture =
          LoadBitmapPicture(RunLengthBmp(c.width, c.height), QSize(c.width, std::abs(c.height)));
      EXPECT_TRUE(c.loads) << what;
      EXPECT_EQ(picture.size(), QSize(c.width, c.height)) << what;
    } catch (const EInvalidGraphic& error) {
      EXPECT_FALSE(c.loads) << what;
      EXPECT_STREQ(error.what(), "Bitmap image is not valid");
    }
  }
  QImageReader::setAllocationLimit(qt_limit);
}

// In the window the refusal is the bitmap error of the toolbar's start-up step, said once; the
// logo is left out and the book opens all the same.
TEST_F(ScreenFit, ALogoWithAHugeHeaderIsLeftOutWithTheBitmapError) {
  const int qt_limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(0);
  TestBook book = PagesBook();
  book.Add("LOGO.KUVE", RunLengthBmp(12000, 12000))
      .Settings({"[cSettings]", "DATA=" + Data({{1, '1'}, {16, '1'}}), "home=1.htm"});
  auto window = Open(book);
  EXPECT_TRUE(window->CreationCompleted());
  ASSERT_TRUE(WaitForPage(*window));
  EXPECT_EQ(PageMark(*window), "page one");
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_EQ(RecordedMessages()[0].text, "Bitmap image is not valid.");
  EXPECT_TRUE(window->Image1->pixmap().isNull());
  QImageReader::setAllocationLimit(qt_limit);
}

}  // namespace
}  // namespace ebook
