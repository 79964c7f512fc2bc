// The toolbar strip made from the book: places and sizes of the buttons, colours, the logo, the
// book's button pictures, and the logo's click.
#include <algorithm>
#include <set>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "platform/shell_open.h"
#include "viewer/built_in_pictures.h"
#include "window_fixture.h"

namespace ebook {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;
// The ten buttons in strip order, and DATA that shows them all.
constexpr int kStripOrder[] = {1, 2, 5, 3, 4, 12, 6, 7, 8, 9};
const std::string kAllTen = Data({{1, '1'},
                                  {2, '1'},
                                  {3, '1'},
                                  {4, '1'},
                                  {5, '1'},
                                  {6, '1'},
                                  {7, '1'},
                                  {8, '1'},
                                  {9, '1'},
                                  {10, '1'}});
constexpr QRgb kBlue = 0xFF0000FF;

// A bitmap file with a magenta background (its bottom-left pixel) and a blue square inside.
Bytes GlyphBitmap(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kMagenta);
  QPainter painter(&image);
  painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(kBlue));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return Bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class Toolbar : public WindowTest {
 protected:
  void TearDown() override { RecordShellOpens(nullptr); }

  // A book whose settings are `tool` (lines of [cTool]) with the given DATA.
  static TestBook Book(const std::string& data, const std::vector<std::string>& tool = {}) {
    TestBook book = PagesBook();
    std::vector<std::string> lines = {"[cSettings]", "DATA=" + data, "home=1.htm", "[cTool]"};
    lines.insert(lines.end(), tool.begin(), tool.end());
    book.Settings(lines);
    return book;
  }

  // The error box of a failed start-up: shown once, and nothing after the toolbar was done (the
  // start message comes right after it, and the first page later still).
  static void ExpectStartUpEndedWith(TBB1& window, const QString& text) {
    EXPECT_FALSE(window.CreationCompleted());
    ASSERT_EQ(RecordedMessages().size(), 1u);
    EXPECT_TRUE(RecordedMessages()[0].error);
    EXPECT_EQ(RecordedMessages()[0].text, text);
    Pump(200);
    EXPECT_FALSE(window.webbrowser1->HasDocument());
  }
};

TEST_F(Toolbar, ShownButtonsStandSideBySideInTheFixedOrder) {
  struct Case {
    std::string data;
    int width;
    std::vector<std::pair<int, int>> places;  // button, left edge
  } cases[] = {
      {kAllTen,
       48,
       {{1, 0},
        {2, 49},
        {5, 98},
        {3, 147},
        {4, 196},
        {12, 245},
        {6, 294},
        {7, 343},
        {8, 392},
        {9, 441}}},
      {Data({{2, '1'}, {9, '1'}}), 48, {{2, 0}, {9, 49}}},
      {Data({{10, '1'}, {5, '1'}, {3, '1'}}), 30, {{5, 0}, {3, 31}, {12, 62}}},
      {Data({{1, '2'}, {4, '1'}, {7, 'x'}}), 48, {{4, 0}}},  // only '1' shows a button
      {"1", 48, {{1, 0}}},                                   // positions past the end are NUL
      {Data({}), 48, {}},
  };
  for (const Case& c : cases) {
    auto window = Open(Book(c.data, {"buttonwidth=" + std::to_string(c.width), "buttonheight=40"}));
    std::set<int> shown;
    for (const auto& [button, left] : c.places) {
      shown.insert(button);
      EXPECT_FALSE(window->SpeedButton[button]->isHidden()) << c.data << " button " << button;
      EXPECT_EQ(window->SpeedButton[button]->geometry(), QRect(left, 1, c.width, 40))
          << c.data << " button " << button;
    }
    for (int button : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
      // Hidden buttons get the size all the same.
      EXPECT_EQ(window->SpeedButton[button]->size(), QSize(c.width, 40)) << button;
      if (!shown.count(button)) {
        EXPECT_TRUE(window->SpeedButton[button]->isHidden()) << button;
      }
    }
    EXPECT_EQ(window->Panel1->height(), 46) << c.data;
    EXPECT_FALSE(window->Panel1->isHidden()) << c.data;
    EXPECT_FALSE(window->Image1->isHidden()) << c.data;  // an empty strip still shows the logo
  }
}

// Sizes at the ends of 32 bits reach the widgets within the screen's available area, and the
// window still opens its page within the area (the sanitizer build stops at any overflow on the
// way). Zero or less is not checked: such a button is empty.
TEST_F(Toolbar, ExtremeButtonSizesStayWithinTheScreen) {
  constexpr int kMax = 16777215;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int w = area.width();
  const int h = area.height();
  struct Case {
    std::string width, height;
    QSize button;
    int strip_height;
    int next_left;
  } cases[] = {
      {"2147483647", "2147483647", QSize(w, h), h, w + 1},
      {"-2147483648", "-2147483648", QSize(0, 0), 0, -kMax},
      {"16777215", "16777215", QSize(w, h), h, w + 1},
      {"2000000000", "40", QSize(w, 40), 46, w + 1},
      {"40", "1000000", QSize(40, h), h, 41},
      {"0", "0", QSize(0, 0), 6, 1},
  };
  for (const Case& c : cases) {
    auto window = Open(Book(Data({{1, '1'}, {2, '1'}, {9, '1'}}),
                            {"buttonwidth=" + c.width, "buttonheight=" + c.height}));
    EXPECT_TRUE(window->CreationCompleted()) << c.width;
    EXPECT_TRUE(RecordedMessages().empty()) << c.width;
    EXPECT_EQ(window->SpeedButton[1]->size(), c.button) << c.width;
    EXPECT_EQ(window->SpeedButton[2]->pos(), QPoint(c.next_left, 1)) << c.width;
    EXPECT_EQ(window->Panel1->maximumHeight(), c.strip_height) << c.width;
    EXPECT_TRUE(WaitForPage(*window)) << c.width;
    // The strip's height made the window as tall before.
    EXPECT_LE(window->height(), h) << c.height;
    EXPECT_LE(window->width(), w) << c.width;
    ClearRecordedMessages();
  }
}

TEST_F(Toolbar, ColoursByNameAndByNumber) {
  const QColor button_face = QApplication::palette().color(QPalette::Active, QPalette::Button);
  const QColor window_text = QApplication::palette().color(QPalette::Active, QPalette::Text);
  struct Case {
    const char* bg;
    const char* tx;
    QColor strip;
    QColor caption;
  } cases[] = {
      {"clBtnFace", "clWindowText", button_face, window_text},
      {"$00FF0000", "$0000FF", QColor(0, 0, 255), QColor(255, 0, 0)},
      {"CLWHITE", "clnavy", QColor(255, 255, 255), QColor(0, 0, 128)},
      {"0x00336699", "65280", QColor(0x99, 0x66, 0x33), QColor(0, 255, 0)},
      {"clSkyBlue", "-2147483633", QColor(0xA6, 0xCA, 0xF0), button_face},  // index 15
  };
  for (const Case& c : cases) {
    auto window = Open(
        Book(Data({{1, '1'}}), {std::string("bgColor=") + c.bg, std::string("txColor=") + c.tx}));
    EXPECT_TRUE(window->CreationCompleted()) << c.bg;
    EXPECT_TRUE(window->Panel1->autoFillBackground()) << c.bg;
    EXPECT_EQ(window->Panel1->palette().color(QPalette::Window), c.strip) << c.bg;
    // What the reader sees: the strip's empty middle painted in that colour.
    const QImage strip = window->Panel1->grab().toImage();
    EXPECT_EQ(strip.pixelColor(strip.width() / 2, strip.height() - 2), c.strip) << c.bg;
    // Enabled captions; a disabled one (Back, at start) keeps the style's disabled look.
    for (int button : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
      EXPECT_EQ(
          window->SpeedButton[button]->palette().color(QPalette::Active, QPalette::ButtonText),
          c.caption)
          << c.tx << " button " << button;
    }
  }
}

TEST_F(Toolbar, NoColourTextsKeepTheStyle) {
  auto window = Open(Book(Data({{1, '1'}})));
  EXPECT_TRUE(window->CreationCompleted());
  EXPECT_FALSE(window->Panel1->autoFillBackground());
  EXPECT_EQ(window->SpeedButton[1]->palette().color(QPalette::Active, QPalette::ButtonText),
            QApplication::palette().color(QPalette::Active, QPalette::ButtonText));
}

TEST_F(Toolbar, ABadColourTextEndsStartUpWithTheErrorBox) {
  struct Case {
    const char* line;
    QString text;
  } cases[] = {
      {"bgColor=clRedd", "'clRedd' is not a valid integer value."},
      {"txColor=blue", "'blue' is not a valid integer value."},
      {"txColor=$12G4", "'$12G4' is not a valid integer value."},
  };
  for (const Case& c : cases) {
    ClearRecordedMessages();
    // The start message would come right after the toolbar.
    auto window =
        Open(Book(Data({{1, '1'}, {2, '1'}}), {c.line, "buttonwidth=40", "[cEve]", "start=Hi"}));
    ExpectStartUpEndedWith(*window, c.text);
    // The buttons are sized and placed after the colours.
    EXPECT_TRUE(window->SpeedButton[1]->isHidden()) << c.line;
    EXPECT_NE(window->SpeedButton[1]->width(), 40) << c.line;
  }
}

TEST_F(Toolbar, BookPicturesReplaceTheBuiltInOnesWithTheirCornerColourTransparent) {
  TestBook book = Book(Data({{1, '1'}, {2, '1'}, {10, '1'}}));
  book.Add("B1.KUVE", GlyphBitmap(24, 20)).Add("B10.KUVE", GlyphBitmap(16, 16));
  auto window = Open(book);
  ASSERT_TRUE(window->CreationCompleted());

  QToolButton* back = window->SpeedButton[1];
  EXPECT_EQ(back->iconSize(), QSize(24, 20));
  const QImage normal = back->icon().pixmap(QSize(24, 20)).toImage();
  ASSERT_EQ(normal.size(), QSize(24, 20));
  EXPECT_EQ(qAlpha(normal.pixel(0, 19)), 0);  // the corner colour ...
  EXPECT_EQ(qAlpha(normal.pixel(23, 0)), 0);  // ... wherever it is
  EXPECT_EQ(normal.pixel(12, 10), kBlue);     // the rest as it was
  // The disabled look comes from the same picture: grey where it is blue, clear where it is clear.
  const QImage disabled = back->icon().pixmap(QSize(24, 20), QIcon::Disabled).toImage();
  EXPECT_EQ(qAlpha(disabled.pixel(0, 19)), 0);
  EXPECT_NE(disabled.pixel(12, 10), kBlue);
  EXPECT_GT(qAlpha(disabled.pixel(12, 10)), 0);
  EXPECT_EQ(window->SpeedButton[12]->iconSize(), QSize(16, 16));

  // Next has no picture in the book and keeps its own.
  QToolButton* next = window->SpeedButton[2];
  EXPECT_EQ(next->iconSize(), QSize(16, 16));
  EXPECT_EQ(next->icon().pixmap(QSize(16, 16)).toImage(),
            BuiltInButtonPicture(2).pixmap(QSize(16, 16)).toImage());

  // On screen the strip shows through the corner colour: no magenta anywhere on the button (the
  // Content button: Back is disabled at start and shows its disabled look).
  const QImage shown =
      window->SpeedButton[12]->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int magenta = 0;
  int blue = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      magenta += shown.pixel(x, y) == kMagenta;
      blue += shown.pixel(x, y) == kBlue;
    }
  }
  EXPECT_EQ(magenta, 0);
  EXPECT_GT(blue, 0);
}

// A book whose only damage is a picture opens without it; the first fault is said, once.
TEST_F(Toolbar, DamagedPicturesAreLeftOutAndSaidOnce) {
  struct Case {
    std::vector<const char*> not_bitmaps;
    bool corrupt_button;  // B1.KUVE's data cannot be inflated
    const char* said;     // nullptr: the record's own error
  } cases[] = {
      {{"B3.KUVE"}, false, "Bitmap image is not valid."},
      {{"LOGO.KUVE"}, false, "Bitmap image is not valid."},
      {{"LOGO.KUVE", "B3.KUVE"}, true, "Bitmap image is not valid."},  // the logo comes first
      {{}, true, nullptr},
  };
  for (const Case& c : cases) {
    ClearRecordedMessages();
    TestBook book = Book(Data({{1, '1'}, {3, '1'}, {16, '1'}}));
    const auto damaged = [&](std::string_view record) {
      return std::find_if(c.not_bitmaps.begin(), c.not_bitmaps.end(),
                          [&](const char* name) { return record == name; }) != c.not_bitmaps.end();
    };
    for (const char* record : {"LOGO.KUVE", "B3.KUVE"})
      book.Add(record, damaged(record) ? PngPicture() : GlyphBitmap(10, 10));
    if (c.corrupt_button) book.AddCorrupt("B1.KUVE");
    auto window = Open(book);
    const std::string what = c.said ? c.said : "corrupt B1.KUVE";
    EXPECT_TRUE(window->CreationCompleted()) << what;
    ASSERT_EQ(RecordedMessages().size(), 1u) << what;
    EXPECT_TRUE(RecordedMessages()[0].error);
    if (c.said) {
      EXPECT_EQ(RecordedMessages()[0].text, c.said);
    } else {
      EXPECT_TRUE(RecordedMessages()[0].text.contains("B1.KUVE"))
          << RecordedMessages()[0].text.toStdString();
    }
    ASSERT_TRUE(WaitForPage(*window)) << what;
    EXPECT_EQ(PageMark(*window), "page one") << what;
    EXPECT_EQ(window->Image1->pixmap().isNull(), damaged("LOGO.KUVE")) << what;
    EXPECT_EQ(window->SpeedButton[3]->iconSize() == QSize(10, 10), !damaged("B3.KUVE")) << what;
  }
}

// A picture far larger than its button is decoded at the button's size, not its own.
TEST_F(Toolbar, PicturesAreDecodedAtMostTheSizeTheyAreDrawnAt) {
  TestBook book = Book(Data({{1, '1'}, {2, '1'}}), {"buttonwidth=40", "buttonheight=30"});
  book.Add("B1.KUVE", GlyphBitmap(400, 100)).Add("B2.KUVE", GlyphBitmap(20, 20));
  auto window = Open(book);
  ASSERT_TRUE(window->CreationCompleted());
  EXPECT_TRUE(RecordedMessages().empty());
  const QSize button = window->SpeedButton[1]->size();
  EXPECT_EQ(window->SpeedButton[1]->iconSize(), QSize(button.width(), button.width() / 4));
  EXPECT_EQ(window->SpeedButton[2]->iconSize(), QSize(20, 20));
}

TEST_F(Toolbar, TheLogoByPositionsSixteenAndSeventeen) {
  struct Case {
    char p16, p17;
    bool record;
    bool hidden;
    QSize size;
    bool stretched;
  } cases[] = {
      {'0', '0', true, false, QSize(48, 46), false},  // the built-in logo, as designed
      {'1', '0', true, false, QSize(40, 46), false},  // the book's, as wide as its bitmap
      {'1', '1', true, false, QSize(40, 46), true},
      {'1', '0', false, false, QSize(0, 46), false},  // no record: nothing to see
      {'2', '1', true, true, QSize(48, 46), false},
  };
  for (const Case& c : cases) {
    TestBook book = Book(Data({{1, '1'}, {16, c.p16}, {17, c.p17}}), {"buttonheight=40"});
    if (c.record) book.Add("LOGO.KUVE", GlyphBitmap(40, 30));
    auto window = Open(book);
    const std::string what = std::string{c.p16, c.p17} + (c.record ? " record" : " none");
    ASSERT_TRUE(window->CreationCompleted()) << what;
    EXPECT_EQ(window->Image1->isHidden(), c.hidden) << what;
    if (c.hidden) continue;
    EXPECT_EQ(window->Image1->size(), c.size) << what;
    EXPECT_EQ(window->Image1->geometry().right(), window->Panel1->width() - 1) << what;
    EXPECT_EQ(window->Image1->hasScaledContents(), c.stretched) << what;
    const QPixmap picture = window->Image1->pixmap();
    if (c.p16 == '0') {
      EXPECT_EQ(picture.size(), QSize(32, 32)) << what;
    } else if (!c.record) {
      EXPECT_TRUE(picture.isNull()) << what;
    } else {
      EXPECT_EQ(picture.size(), QSize(40, 30)) << what;
      // Drawn as stored, its corner colour too: transparency is for button pictures only.
      EXPECT_EQ(picture.toImage().pixel(0, 29), kMagenta) << what;
      const QImage shown = window->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(shown.pixel(0, (shown.height() - 30) / 2 + 29), kMagenta) << what;
    }
  }
}

TEST_F(Toolbar, ClickingTheLogoOpensItsAddress) {
  struct Case {
    std::string data;
    const char* url;
    std::vector<std::string> opened;
  } cases[] = {
      {Data({{1, '1'}}),
       "https://www.example.org/Book Site/",
       {"https://www.example.org/Book Site/"}},
      {Data({{1, '1'}}), "", {}},
      {Data({{1, '1'}, {19, '1'}}), "https://www.example.org/", {}},  // no strip, no logo
  };
  for (const Case& c : cases) {
    std::vector<std::string> opened;
    RecordShellOpens(&opened);
    auto window = Open(Book(c.data, {std::string("logoURL=") + c.url}));
    ASSERT_TRUE(window->CreationCompleted());
    QTest::mouseClick(window->Image1, Qt::LeftButton, {}, window->Image1->rect().center());
    QTest::mouseClick(window->Image1, Qt::RightButton, {}, window->Image1->rect().center());
    EXPECT_EQ(opened, c.opened) << c.url;
    RecordShellOpens(nullptr);
  }
}

TEST_F(Toolbar, EveryButtonsTooltipIsItsCaptionOrItsName) {
  auto window = Open(
      Book(kAllTen, {"BL1=Zur\u00FCck", "BL3=  ", "BL6=&Find", "BL9=Save && Exit", "BL10=Inhalt"}));
  ASSERT_TRUE(window->CreationCompleted());
  const std::pair<int, QString> expected[] = {{1, QString::fromUtf8("Zur\u00FCck")},
                                              {2, "Next"},
                                              {5, "Stop"},
                                              {3, "Reload"},  // a caption of blanks is none
                                              {4, "Home"},
                                              {12, "Inhalt"},
                                              {6, "Find"},
                                              {7, "Print"},
                                              {8, "About"},
                                              {9, "Save & Exit"}};
  for (const auto& [button, tip] : expected)
    EXPECT_EQ(window->SpeedButton[button]->toolTip(), tip) << button;
  // As the reader sees it: resting the pointer on the button shows it.
  QToolButton* next = window->SpeedButton[2];
  QHelpEvent hover(QEvent::ToolTip, next->rect().center(),
                   next->mapToGlobal(next->rect().center()));
  QApplication::sendEvent(next, &hover);
  EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 3000));
  EXPECT_EQ(QToolTip::text(), "Next");
  QToolTip::hideText();
}

// The menu that the overflow button pops up, opened by a click as a reader opens it.
QMenu* OpenOverflowMenu(TBB1& window) {
  QTest::mouseClick(window.OverflowButton, Qt::LeftButton);
  QMenu* menu = nullptr;
  WaitUntil(
      [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->isVisible();
      },
      3000);
  return menu;
}

QStringList Entries(const QMenu& menu) {
  QStringList entries;
  for (const QAction* action : menu.actions()) entries << action->text();
  return entries;
}

void Choose(QMenu& menu, const QString& entry) {
  for (QAction* action : menu.actions()) {
    if (action->text() != entry) continue;
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    return;
  }
  ADD_FAILURE() << "no entry " << entry.toStdString();
}

// Resizes the window and waits until the strip has taken the width.
void Narrow(TBB1& window, int width) {
  window.resize(width, window.height());
  WaitUntil([&] { return window.Panel1->width() == window.width(); }, 3000);
}

// The buttons a narrow window has no room for are reached through the overflow menu at the
// strip's end, which does what the buttons do; a wider window takes them back.
TEST_F(Toolbar, ANarrowWindowPutsTheLastButtonsIntoTheOverflowMenu) {
  auto window = Open(Book(kAllTen, {"buttonwidth=48", "buttonheight=40", "BL4=Start"}));
  ASSERT_TRUE(WaitForPage(*window));
  ASSERT_EQ(PageMark(*window), "page one");
  window->OpenPageURL(window->BaseURL + "2.htm");
  ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));

  // Room for Back and Next beside the overflow button: 150 - 20 pixels.
  Narrow(*window, 150);
  ASSERT_EQ(window->Panel1->width(), 150);
  for (int button : kStripOrder) {
    EXPECT_EQ(window->SpeedButton[button]->isHidden(), button != 1 && button != 2) << button;
  }
  ASSERT_FALSE(window->OverflowButton->isHidden());
  EXPECT_EQ(window->OverflowButton->geometry(), QRect(130, 1, 20, 40));
  EXPECT_EQ(window->OverflowButton->text(), QString(QChar(0x00BB)));
  EXPECT_TRUE(window->Image1->isHidden());

  QMenu* menu = OpenOverflowMenu(*window);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Entries(*menu), (QStringList{"Stop", "Reload", "Start", "Content", "Search", "Print",
                                         "About", "Exit"}));
  for (const QAction* action : menu->actions()) {
    EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  }
  Choose(*menu, "Start");
  EXPECT_TRUE(WaitUntil([&] { return PageMark(*window) == "page one"; }));

  // Wide enough again: every button back in its place, the logo at the right end.
  Narrow(*window, 700);
  for (int button : kStripOrder) EXPECT_FALSE(window->SpeedButton[button]->isHidden()) << button;
  EXPECT_EQ(window->SpeedButton[9]->geometry(), QRect(441, 1, 48, 40));
  EXPECT_TRUE(window->OverflowButton->isHidden());
  EXPECT_FALSE(window->Image1->isHidden());
  EXPECT_EQ(window->Image1->geometry().right(), window->Panel1->width() - 1);

  // Narrow again: the menu's Exit closes the window as the button does.
  Narrow(*window, 300);
  EXPECT_TRUE(window->SpeedButton[12]->isHidden());
  EXPECT_FALSE(window->SpeedButton[4]->isHidden());
  QSignalSpy closed(window.get(), &TBB1::Closed);
  menu = OpenOverflowMenu(*window);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Entries(*menu), (QStringList{"Content", "Search", "Print", "About", "Exit"}));
  Choose(*menu, "Exit");
  EXPECT_TRUE(WaitUntil([&] { return closed.count() == 1; }, 3000));
  EXPECT_FALSE(window->isVisible());
}

// Where the strip is too short, the logo yields before any button leaves for the menu, and at no
// width does it cover a button.
TEST_F(Toolbar, TheLogoNeverCoversAButton) {
  struct Case {
    char p16;
    int logo_width;
  } logos[] = {{'0', 48}, {'1', 120}};
  for (const Case& logo : logos) {
    std::string data = kAllTen;
    data[15] = logo.p16;
    TestBook book = Book(data, {"buttonwidth=48", "buttonheight=40"});
    if (logo.p16 == '1') book.Add("LOGO.KUVE", GlyphBitmap(logo.logo_width, 30));
    auto window = Open(book);
    ASSERT_TRUE(window->CreationCompleted());
    // The buttons end at 489.
    for (int width : {800, 489 + logo.logo_width, 489 + logo.logo_width - 1, 520, 489, 488, 400,
                      250, 120, 60}) {
      Narrow(*window, width);
      const int strip = window->Panel1->width();
      SCOPED_TRACE(std::string(1, logo.p16) + " strip " + std::to_string(strip));
      const bool logo_room = strip >= 489 + logo.logo_width;
      EXPECT_EQ(window->Image1->isHidden(), !logo_room);
      EXPECT_EQ(window->OverflowButton->isHidden(), strip >= 489);
      int shown = 0;
      for (int button : kStripOrder) {
        const QToolButton* on_strip = window->SpeedButton[button];
        if (on_strip->isHidden()) continue;
        ++shown;
        EXPECT_LE(on_strip->geometry().right(), strip - 1) << button;
        if (!window->Image1->isHidden()) {
          EXPECT_FALSE(window->Image1->geometry().intersects(on_strip->geometry())) << button;
        }
        if (!window->OverflowButton->isHidden()) {
          EXPECT_FALSE(window->OverflowButton->geometry().intersects(on_strip->geometry()))
              << button;
        }
      }
      // Every button that has room stays on the strip.
      EXPECT_EQ(shown, strip >= 489 ? 10 : std::max(0, (strip - 20 + 1) / 49));
    }
  }
}

// Back and Next look disabled while they can do nothing: in history mode until the history has
// a page in their direction; stepping through the contents and the automatic advance always can.
TEST_F(Toolbar, BackAndNextAreDisabledWhileTheyCanDoNothing) {
  std::string history = kAllTen;
  std::string contents = kAllTen;
  contents[19] = '1';
  std::string advance = kAllTen;
  advance[26] = '1';
  {
    auto window = Open(Book(history, {"txColor=clRed"}));
    ASSERT_TRUE(WaitForPage(*window));
    QToolButton* back = window->SpeedButton[1];
    QToolButton* next = window->SpeedButton[2];
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(window->SpeedButton[3]->isEnabled());
    // The book's caption colour is for the enabled look only.
    EXPECT_EQ(back->palette().color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_NE(back->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(255, 0, 0));
    const QImage disabled = back->grab().toImage();

    window->OpenPageURL(window->BaseURL + "2.htm");
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
    EXPECT_TRUE(WaitUntil([&] { return back->isEnabled(); }, 5000));
    EXPECT_FALSE(next->isEnabled());
    // The look changes with it.
    EXPECT_NE(back->grab().toImage(), disabled);

    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return PageMark(*window) == "page one"; }));
    EXPECT_TRUE(WaitUntil([&] { return next->isEnabled() && !back->isEnabled(); }, 5000));

    // In the overflow menu too.
    Narrow(*window, 60);
    QMenu* menu = OpenOverflowMenu(*window);
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Back");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    Choose(*menu, "Next");
    EXPECT_TRUE(WaitUntil([&] { return PageMark(*window) == "page two"; }));
  }
  for (const std::string& data : {contents, advance}) {
    TestBook book = Book(data, {"[PFiles]", "UseTOC=1"});
    book.Toc({{"One", "1.HTM"}, {"Two", "2.HTM"}});
    auto window = Open(book);
    ASSERT_TRUE(WaitForPage(*window));
    EXPECT_TRUE(window->SpeedButton[1]->isEnabled()) << data;
    EXPECT_TRUE(window->SpeedButton[2]->isEnabled()) << data;
  }
}

}  // namespace
}  // namespace ebook
