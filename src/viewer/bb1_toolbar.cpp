// The toolbar strip's make-up from the book (colours, button sizes and places, logo, pictures),
// the logo's click, the overflow menu of a narrow window, the tooltips and the look of Back and
// Next when they can do nothing.
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include "os/bitmap_reader.h"
#include "platform/application_layer.h"
#include "platform/bitmap_picture.h"
#include "platform/message_boxes.h"
#include "platform/shell_open.h"
#include "platform/speed_button_glyph.h"
#include "settings/colour_text.h"
#include "settings/devo_settings.h"
#include "units/exe_image.h"
#include "viewer/bb1.h"
#include "viewer/program_icon.h"
#include "viewer/qt_text.h"
#include "viewer/rules/error_box_text.h"
#include "viewer/rules/navigation_rules.h"
#include "viewer/rules/picture_budget.h"
#include "viewer/rules/toolbar_layout.h"
#include "viewer/screen_area.h"
#include "viewer/system_colours.h"

namespace ebook {
namespace {

// Image1's designed size, the logo's bound where no screen tells one.
constexpr int kDesignedLogoWidth = 48;
constexpr int kDesignedLogoHeight = 50;
// The overflow button's width: room for its "»".
constexpr int kOverflowButtonWidth = 20;

// Runs `on_resize` at every resize of the watched widget, with its new size already set.
class ResizeFilter : public QObject {
 public:
  ResizeFilter(QWidget* target, std::function<void()> on_resize)
      : QObject(target), on_resize_(std::move(on_resize)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) on_resize_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_resize_;
};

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

// The book's colour for the captions of enabled buttons; a disabled one keeps the style's look.
void ColourCaption(QWidget& button, const QColor& colour) {
  QPalette palette = button.palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::ButtonText, colour);
    palette.setColor(group, QPalette::WindowText, colour);
  }
  button.setPalette(palette);
}

// What a button is called where its caption is not shown (tooltip, overflow menu): the caption as
// the button shows it, or the button's name when the book gives none.
QString ButtonTitle(const QToolButton& button, std::string_view name) {
  // "&x" shows x, marked as the caption's key; "&&" shows one "&".
  const QString text = button.text();
  QString caption;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && ++i == text.size()) break;
    caption += text[i];
  }
  if (caption.trimmed().isEmpty())
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  return caption;
}

}  // namespace

void TBB1::BindToolbar() {
  new ClickFilter(Image1, [this] { Image1Click(); });
  OverflowButton = new QToolButton(Panel1);
  OverflowButton->setObjectName(QStringLiteral("OverflowButton"));
  OverflowButton->setText(QStringLiteral("\u00BB"));
  OverflowButton->setToolTip(QStringLiteral("More buttons"));
  OverflowButton->setAutoRaise(true);
  OverflowButton->hide();
  auto* menu = new QMenu(OverflowButton);
  menu->setObjectName(QStringLiteral("OverflowMenu"));
  connect(OverflowButton, &QToolButton::clicked, this, [this] { ShowOverflowMenu(); });
  new ResizeFilter(Panel1, [this] { FitToolbarToStrip(); });
  // After the form's own handler has recorded the new state.
  connect(webbrowser1, &TEmbeddedWB::CommandStateChange, this, [this] { UpdateStepButtons(); });
}

void TBB1::FitToolbarToStrip() {
  const ToolbarFit fit = FitToolbarToWidth(toolbar_places_, SpeedButton[kBackButton]->width(),
                                           Panel1->width(), Image1->width(), kOverflowButtonWidth);
  for (int button : fit.shown) SpeedButton[button]->show();
  for (int button : fit.overflow) SpeedButton[button]->hide();
  if (!fit.overflow.empty()) {
    OverflowButton->setGeometry(fit.overflow_left, 1, kOverflowButtonWidth,
                                SpeedButton[kBackButton]->height());
  }
  OverflowButton->setVisible(!fit.overflow.empty());
  // The logo stands at the strip's right end, the strip's full height, where it covers no button.
  Image1->setGeometry(Panel1->width() - Image1->width(), 0, Image1->width(), Panel1->height());
  Image1->setVisible(fit.logo_fits && DataFlag(kDataLogo) != '2');
}

void TBB1::ShowOverflowMenu() {
  auto* menu = OverflowButton->findChild<QMenu*>(QStringLiteral("OverflowMenu"));
  menu->clear();
  for (const ToolbarPlace& place : toolbar_places_) {
    QToolButton* button = SpeedButton[place.button];
    if (!button->isHidden()) continue;
    QAction* action =
        menu->addAction(button->icon(), ButtonTitle(*button, ToolbarButtonName(place.button)));
    action->setEnabled(button->isEnabled());
    connect(action, &QAction::triggered, button, [button] { button->click(); });
  }
  menu->popup(OverflowButton->mapToGlobal(QPoint(0, OverflowButton->height())));
}

void TBB1::UpdateStepButtons() {
  SpeedButton[kBackButton]->setEnabled(BackAction(DataFlag(kDataAutoAdvance),
                                                  DataFlag(kDataReadingOrder),
                                                  CanGoBack) != StepAction::kNothing);
  SpeedButton[kNextButton]->setEnabled(NextAction(DataFlag(kDataAutoAdvance),
                                                  DataFlag(kDataReadingOrder),
                                                  CanGoForward) != StepAction::kNothing);
}

void TBB1::set_toolbar(int width, int height) {
  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    QToolButton* button = SpeedButton[slot.button];
    button->setToolTip(ButtonTitle(*button, slot.name));
  }
  if (DataFlag(kDataNoToolbar) == '1') {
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
  toolbar_places_ = LayoutToolbar(settings.DATA, width);
  for (const ToolbarPlace& place : toolbar_places_) SpeedButton[place.button]->move(place.left, 1);
  UpdateStepButtons();
  // Shown where the strip has room for them, the others through the overflow menu.
  FitToolbarToStrip();

  // A damaged picture is left out, and said once, after all of them: the book still opens.
  std::optional<std::string> left_out;
  // The pictures' records one after another in the same memory.
  InflateRoom room;
  const auto picture_of = [&left_out, &room](std::string_view record, PictureBudget& budget,
                                             BitmapSize drawn) {
    try {
      const std::string_view bitmap = GetRecordIn(record, room);
      if (bitmap.empty()) return QPixmap();
      const std::optional<BitmapSize> stored = StoredBitmapSize(bitmap);
      if (!stored) throw EInvalidGraphic();
      const BitmapSize size = budget.Take(*stored, drawn);
      return LoadBitmapPicture(bitmap,
                               QSize(static_cast<int>(size.width), static_cast<int>(size.height)));
    } catch (const std::exception& error) {
      if (!left_out) left_out = ReaderErrorText(error);
      return QPixmap();
    }
  };
  // The logo is drawn within the screen, the buttons' pictures within their buttons; all of them
  // together take at most two screens.
  const BitmapSize screen = ScreenBound(area.width, area.height);
  PictureBudget budget(2 * screen.pixels());
  if (DataFlag(kDataLogo) == '1') {
    // No record gives an empty picture, and the logo shrinks to nothing. The logo is drawn as it
    // is stored: the transparent corner colour belongs to button pictures only.
    const QPixmap picture = picture_of("LOGO.KUVE", budget, screen);
    Image1->setPixmap(picture);
    // The book's logo stands for it on the desktop too; without one the program's icon stays.
    if (!picture.isNull()) setWindowIcon(LogoIcon(picture));
    // At most the screen: of a larger logo the strip shows the middle.
    Image1->resize(BoundLength(picture.width(), kDesignedLogoWidth, area.width),
                   BoundLength(picture.height(), kDesignedLogoHeight, area.height));
    Image1->setScaledContents(DataFlag(kDataStretchLogo) == '1');
    FitToolbarToStrip();
  } else if (DataFlag(kDataLogo) == '2') {
    Image1->hide();
  }

  const BitmapSize button_size{static_cast<uint32_t>(std::max(1, ToolbarExtent(width))),
                               static_cast<uint32_t>(std::max(1, ToolbarExtent(height)))};
  for (const ToolbarButtonSlot& slot : kToolbarOrder) {
    const QPixmap picture = picture_of(slot.picture_record, budget, button_size);
    if (picture.isNull()) continue;
    QToolButton* button = SpeedButton[slot.button];
    button->setIcon(SpeedButtonGlyph(picture));
    button->setIconSize(picture.size());
  }
  if (left_out) ShowErrorBox(ErrorBoxCaption(), BookText(*left_out));
}

void TBB1::Image1Click() {
  const Bytes& url = DevoSettings().logoURL;
  if (!url.empty()) OpenWithShell(TextBytes(BookText(url)));
}

}  // namespace ebook
