#pragma once
// The splash screen: the book's picture, borderless and on top, for the book's number of seconds.

#include <functional>

#include <QLabel>
#include <QWidget>

#include "platform/vcl_timer.h"
#include "units/byte_text.h"

namespace ebook {

class TSplashScreen : public QWidget {
 public:
  // Runs FormCreate and shows the form centred at its designed size. `load_image` is the image
  // loading that FormCreate starts with (LoadExeImage; tests put their own book in its place).
  explicit TSplashScreen(std::function<void()> load_image = {}, QWidget* parent = nullptr);

  // The size of Image1's picture (0 x 0 without one).
  QSize PictureSize() const;
  // Centres the form on the screen for its current size.
  void CentreOnScreen();

  QLabel* Image1 = nullptr;
  VclTimer* Timer1 = nullptr;

 private:
  void FormCreate();
  void Timer1Timer();
  void DestroyFromMessageLoop();

  std::function<void()> load_image_;
  Bytes seconds_text_;
};

}  // namespace ebook
