// The splash screen with its real timer: when it closes, and what its failures show.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "platform/application_layer.h"
#include "units/exe_image.h"
#include "viewer/splash_screen.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class Splash : public WindowTest {
 protected:
  // A splash over a book with these records.
  QPointer<TSplashScreen> Make(const TestBook& book) {
    const Bytes archive = book.archive();
    return new TSplashScreen([archive] { ExeImage() = ArchiveImage(archive, 0); });
  }
  static bool Gone(const QPointer<TSplashScreen>& splash) { return splash.isNull(); }
  // Runs the application's message loop until `done` holds or `limit_ms` passed.
  static bool RunLoopUntil(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (done() || clock.elapsed() > limit_ms) QCoreApplication::quit();
    });
    poll.start(10);
    RunMessageLoop();
    return done();
  }
};

TEST_F(Splash, ZeroSecondsCloseAsSoonAsEventsAreHandled) {
  // How it comes up, on a splash whose timer cannot fire while it is looked at: the creation
  // handles events, and on a loaded machine a 1 ms timer may already have fired in it.
  {
    TestBook shown;
    shown.Add("XSEI.KUVE", "60").Add("XSE0.KUVE", BmpPicture(20, 10));
    QPointer<TSplashScreen> splash = Make(shown);
    ASSERT_FALSE(Gone(splash));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->PictureSize(), QSize(20, 10));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    delete splash.data();
  }
  TestBook book;
  book.Add("XSEI.KUVE", "0").Add("XSE0.KUVE", BmpPicture(20, 10));
  QPointer<TSplashScreen> splash = Make(book);
  ASSERT_FALSE(Gone(splash));
  EXPECT_EQ(splash->Timer1->interval(), 1u);
  // Event handling before the message loop hides it but leaves it to the loop to destroy.
  Pump(100);
  ASSERT_FALSE(Gone(splash));
  EXPECT_FALSE(splash->isVisible());
  EXPECT_TRUE(RunLoopUntil([&] { return Gone(splash); }, 5000));
  EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(Splash, ClosesAfterItsSecondsAndNotBefore) {
  TestBook book;
  book.Add("XSEI.KUVE", "1");
  QElapsedTimer clock;
  clock.start();
  QPointer<TSplashScreen> splash = Make(book);
  EXPECT_EQ(splash->Timer1->interval(), 1000u);
  EXPECT_EQ(splash->PictureSize(), QSize(0, 0));  // no picture: nothing to see, still timed
  ASSERT_TRUE(RunLoopUntil([&] { return Gone(splash); }, 10000));
  EXPECT_GE(clock.elapsed(), 1000);
}

TEST_F(Splash, NegativeSecondsNeverClose) {
  TestBook book;
  book.Add("XSEI.KUVE", "-1");
  QPointer<TSplashScreen> splash = Make(book);
  EXPECT_TRUE(splash->Timer1->enabled());
  EXPECT_EQ(splash->Timer1->interval(), 4294966296u);
  EXPECT_FALSE(splash->Timer1->armed());
  Pump(200);
  EXPECT_FALSE(Gone(splash));
  delete splash.data();
}

TEST_F(Splash, TextThatIsNoNumberShowsTheErrorAndTheSplashStays) {
  SetApplicationTitle("Splash title");
  TestBook book;
  book.Add("XSEI.KUVE", "3\r\n").Add("XSE0.KUVE", BmpPicture(20, 10));
  QPointer<TSplashScreen> splash = Make(book);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_EQ(RecordedMessages()[0].caption, "Splash title");
  EXPECT_EQ(RecordedMessages()[0].text, "'3\r\n' is not a valid integer value.");
  EXPECT_FALSE(splash->Timer1->enabled());
  EXPECT_EQ(splash->PictureSize(), QSize(0, 0));  // the picture step came after the failure
  Pump(200);
  EXPECT_FALSE(Gone(splash));
  delete splash.data();
}

TEST_F(Splash, PictureThatIsNoBitmapShowsTheErrorAndTheSplashStillCloses) {
  SetApplicationTitle("Splash title");
  TestBook book;
  book.Add("XSEI.KUVE", "0").Add("XSE0.KUVE", PngPicture());
  QPointer<TSplashScreen> splash = Make(book);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_EQ(RecordedMessages()[0].text, "Bitmap image is not valid.");
  EXPECT_EQ(RecordedMessages()[0].caption, "Splash title");
  EXPECT_EQ(splash->PictureSize(), QSize(0, 0));
  EXPECT_TRUE(RunLoopUntil([&] { return Gone(splash); }, 5000));
}

TEST_F(Splash, CorruptPictureRecordComesBeforeTheTimer) {
  TestBook book;
  book.Add("XSEI.KUVE", "0").AddCorrupt("XSE0.KUVE");
  QPointer<TSplashScreen> splash = Make(book);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_TRUE(RecordedMessages()[0].error);
  EXPECT_FALSE(splash->Timer1->enabled());
  delete splash.data();
}

}  // namespace
}  // namespace ebook
