#include "viewer/splash_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/application_layer.h"
#include "platform/bitmap_picture.h"
#include "units/exe_image.h"
#include "units/memory_stream.h"
#include "viewer/form_creation.h"
#include "viewer/rules/picture_budget.h"
#include "viewer/rules/splash_interval.h"
#include "viewer/screen_area.h"

namespace ebook {

TSplashScreen::TSplashScreen(std::function<void()> load_image, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      load_image_(load_image ? std::move(load_image) : std::function<void()>(LoadExeImage)) {
  setObjectName(QStringLiteral("SplashScreen"));
  setWindowTitle(QStringLiteral("SplashScreen"));
  resize(105, 35);
  // The form takes its picture's size: a picture larger than the screen would make a surface that
  // large, for nothing that can be seen.
  const ScreenArea area = AvailableArea(*this);
  setMaximumSize(LargestLength(area.width, width()), LargestLength(area.height, height()));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(rect());
  Timer1 = new VclTimer(this);
  Timer1->OnTimer = [this] { Timer1Timer(); };
  RunCreationEvent([this] { FormCreate(); });
  CentreOnScreen();
  show();
}

QSize TSplashScreen::PictureSize() const {
  const QPixmap picture = Image1->pixmap();
  return picture.isNull() ? QSize(0, 0) : picture.size();
}

void TSplashScreen::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
  Image1->setGeometry(rect());
}

void TSplashScreen::FormCreate() {
  load_image_();
  Bytes picture;
  GetRecord("XSE0.KUVE", picture);
  GetRecord("XSEI.KUVE", seconds_text_);
  Timer1->setInterval(SplashIntervalMs(seconds_text_));
  Timer1->setEnabled(true);
  if (!picture.empty()) {
    MemoryStream stream;
    StringToStream(picture, stream);
    // Drawn at most the screen's size.
    const ScreenArea area = AvailableArea(*this);
    const BitmapSize screen = ScreenBound(area.width, area.height);
    Image1->setPixmap(LoadBitmapPicture(
        stream.bytes(), QSize(static_cast<int>(screen.width), static_cast<int>(screen.height))));
  }
}

void TSplashScreen::Timer1Timer() {
  Timer1->setEnabled(false);
  hide();
  Image1->clear();
  DestroyFromMessageLoop();
}

// The timer may fire in any event handling: while the form is shown, in its own error box, or
// while the main body still uses it. The form goes only from the message loop itself, once this
// event has returned.
void TSplashScreen::DestroyFromMessageLoop() {
  if (InMessageLoop()) {
    deleteLater();
    return;
  }
  constexpr int kRetryMs = 50;
  QTimer::singleShot(kRetryMs, this, &TSplashScreen::DestroyFromMessageLoop);
}

}  // namespace ebook
