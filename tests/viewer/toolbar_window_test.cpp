// The toolbar strip made from the book: places and sizes of the buttons, colours, the logo, the
// book's button pictures, and the logo's click.
#include <set>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "platform/shell_open.h"
#include "viewer/built_in_pictures.h"
#include "window_fixture.h"

namespace ebook {
namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;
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
      {Data({{1, '1'},
             {2, '1'},
             {3, '1'},
             {4, '1'},
             {5, '1'},
             {6, '1'},
             {7, '1'},
             {8, '1'},
             {9, '1'},
             {10, '1'}}),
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
    for (int button : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
      EXPECT_EQ(window->SpeedButton[button]->palette().color(QPalette::ButtonText), c.caption)
          << c.tx << " button " << button;
    }
  }
}

TEST_F(Toolbar, NoColourTextsKeepTheStyle) {
  auto window = Open(Book(Data({{1, '1'}})));
  EXPECT_TRUE(window->CreationCompleted());
  EXPECT_FALSE(window->Panel1->autoFillBackground());
  EXPECT_EQ(window->SpeedButton[1]->palette().color(QPalette::ButtonText),
            QApplication::palette().color(QPalette::ButtonText));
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

  // On screen the strip shows through the corner colour: no magenta anywhere on the button.
  const QImage shown = back->grab().toImage().convertToFormat(QImage::Format_RGB32);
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

TEST_F(Toolbar, APictureThatIsNotABitmapEndsStartUp) {
  for (const char* record : {"B3.KUVE", "LOGO.KUVE"}) {
    ClearRecordedMessages();
    TestBook book = Book(Data({{1, '1'}, {3, '1'}, {16, '1'}}));
    if (std::string(record) != "LOGO.KUVE") book.Add("LOGO.KUVE", GlyphBitmap(10, 10));
    book.Add(record, PngPicture());
    auto window = Open(book);
    ExpectStartUpEndedWith(*window, "Bitmap image is not valid.");
    EXPECT_FALSE(window->SpeedButton[1]->isHidden()) << record;  // laid out before the pictures
  }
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

}  // namespace
}  // namespace ebook
