// The toolbar strip's make-up from the book (colours, button sizes and places, logo, pictures) and
// the logo's click.
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>

#include "platform/bitmap_picture.h"
#include "platform/shell_open.h"
#include "platform/speed_button_glyph.h"
#include "settings/colour_text.h"
#include "settings/devo_settings.h"
#include "units/exe_image.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/screen_area.h"
#include "viewer/system_colours.h"
#include "viewer/toolbar_layout.h"

namespace ebook {
namespace {

// Image1's designed size, the logo's bound where no screen tells one.
constexpr int kDesignedLogoWidth = 48;
constexpr int kDesignedLogoHeight = 50;

// A left click released over the logo is its click.
class ClickFilter : public QObject {
 public:
  ClickFilter(QWidget* target, std::function<void()> on_click)
      : QObject(target), target_(target), on_click_(std::move(on_click)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A hidden or disabled logo (no strip) cannot be clicked.
      if (mouse->button() == Qt::LeftButton &&
          target_->rect().contains(mouse->position().toPoint()) && target_->isVisible() &&
          target_->isEnabled())
        on_click_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* target_;
  std::function<void()> on_click_;
};

void ColourStrip(QWidget& strip, const QColor& colour) {
  if (colour.alpha() == 0) {
    strip.setAutoFillBackground(false);
    return;
  }
  QPalette palette = strip.palette();
  palette.setColor(QPalette::Window, colour);
  strip.setPalette(palette);
  strip.setAutoFillBackground(true);
}

void ColourCaption(QWidget& button, const QColor& colour) {
  QPalette palette = button.palette();
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::WindowText, colour);
  button.setPalette(palette);
}

}  // namespace

void TBB1::BindToolbar() {
  new ClickFilter(Image1, [this] { Image1Click(); });
}

void TBB1::set_toolbar(int width, int height) {
  if (DataFlag(19) == '1') {
    Panel1->hide();
    Panel1->setEnabled(false);
    return;
  }
  const DevoSettingsValues& settings = DevoSettings();
  // A button larger than the screen cannot be seen whole, and the strip takes its height, the
  // window with it. Zero or less is left as it is: such a button is empty.
  const ScreenArea area = AvailableArea(*this);
  const DevoSettingsValues defaults;
  width = BoundLength(width, defaults.buttonwidth, area.width);
  height = BoundLength(height, defaults.buttonheight, area.height);
  // The strip holds the buttons, 1 pixel below its top, with room to spare; it too stays within the
  // screen.
  Panel1->setFixedHeight(BoundLength(ToolbarStripHeight(height),
                                     ToolbarStripHeight(defaults.buttonheight), area.height));

  if (!settings.bgColor.empty()) {
    if (const std::optional<QColor> colour = ScreenColour(ColourFromText(settings.bgColor)))
      ColourStrip(*Panel1, *colour);
  }
  if (!settings.txColor.empty()) {
    // No colour of its own, or none at all, leaves the captions readable in the style's colour.
    const std::optional<QColor> colour = ScreenColour(ColourFromText(settings.txColor));
    if (colour && colour->alpha() != 0) {
      for (const ToolbarButtonSlot& slot : kToolbarOrder)
        ColourCaption(*SpeedButton[slot.button], *colour);
    }
  }

  for (const ToolbarButtonSlot& slot : kToolbarOrder)
    SpeedButton[slot.button]->resize(ToolbarExtent(width), ToolbarExtent(height));
  for (const ToolbarPlace& place : LayoutToolbar(settings.DATA, width)) {
    QToolButton* button = SpeedButton[place.button];
    button->move(place.left, 1);
    button->show();
  }

  if (DataFlag(16) == '1') {
    Bytes logo;
    GetRecord("LOGO.KUVE", logo);
    // No record gives an empty picture, and the logo shrinks to nothing. The logo is drawn as it
    // is stored: the transparent corner colour belongs to button pictures only.
    const QPixmap picture = logo.empty() ? QPixmap() : LoadBitmapPicture(logo);
    Image1->setPixmap(picture);
    // At most the screen: of a larger logo the strip shows the middle.
    Image1->resize(BoundLength(picture.width(), kDesignedLogoWidth, area.width),
                   BoundLength(picture.height(), kDesignedLogoHeight, area.height));
    Image1->setScaledContents(DataFlag(17) == '1');
    // The logo stands at the strip's right end, the strip's full height.
    Image1->setGeometry(Panel1->width() - Image1->width(), 0, Image1->width(), Panel1->height());
  } else if (DataFlag(16) == '2') {
    Image1->hide();
  }

  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    Bytes bitmap;
    GetRecord(slot.picture_record, bitmap);
    if (bitmap.empty()) continue;
    const QPixmap picture = LoadBitmapPicture(bitmap);
    QToolButton* button = SpeedButton[slot.button];
    button->setIcon(SpeedButtonGlyph(picture));
    button->setIconSize(picture.size());
  }
}

void TBB1::Image1Click() {
  const Bytes& url = DevoSettings().logoURL;
  if (!url.empty()) OpenWithShell(TextBytes(BookText(url)));
}

}  // namespace ebook
