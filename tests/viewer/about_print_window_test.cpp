// The About box, the print preview and Exit, in the real window with the real engine.
#include <set>

#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "engine/print_preview.h"
#include "modal_closer.h"
#include "platform/user_store.h"
#include "viewer/bb2.h"
#include "viewer/rules/bookmark_key.h"
#include "window_fixture.h"

namespace ebook {
namespace {

class About : public WindowTest {
 protected:
  struct Shown {
    QString caption;
    QString button;
    QStringList lines;
    QString text;
    bool modal = false;
  };

  // Clicks the About button, notes what the box shows and closes it with its own button.
  static std::vector<Shown> ShowAbout(TBB1& window, int times) {
    std::vector<Shown> shown;
    ModalCloser closer([&](QWidget& modal) {
      TBB2* box = BB2();
      if (box == nullptr || &modal != box) return true;
      shown.push_back({box->windowTitle(), box->Button1->text(), box->Lines(),
                       box->aboutms->toPlainText(), box->isModal()});
      QTest::mouseClick(box->Button1, Qt::LeftButton);
      return true;
    });
    for (int i = 0; i < times; ++i) window.SpeedButton[8]->click();
    EXPECT_FALSE(BB2()->isVisible());
    return shown;
  }

  static TestBook Book(std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"[cSettings]", "DATA=" + Data({}), "home=1.HTM"});
    TestBook book;
    book.Settings(lines).Add("1.HTM", "<html><body><p id=\"t\">page</p></body></html>");
    return book;
  }
};

TEST_F(About, LinesOfTheBooksInformation) {
  struct Case {
    std::vector<std::string> settings;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {{"[cInfo]", "title=Guide", "enumber=G-1"}, {"", "Guide", "", "G-1", ""}},
      {{"[cInfo]", "title=T", "enumber=E", "author=A", "web=W", "email=M", "about=Some words"},
       {"", "T", "", "E", "", "A", "", "W", "", "M", "", "Some words", ""}},
      // Empty values add nothing; all empty leave one empty line.
      {{"[cInfo]", "title=", "email=m@x"}, {"", "m@x", ""}},
      {{"[cInfo]", "title="}, {""}},
      // Without a title key the title has its default.
      {{"[cInfo]", "author=A"}, {"", "VORPEX eDevo", "", "A", ""}},
  };
  for (const Case& c : cases) {
    TBB2 about_box;
    auto window = Open(Book(c.settings));
    const std::vector<Shown> shown = ShowAbout(*window, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].lines, c.lines) << c.settings.back();
    EXPECT_EQ(shown[0].text, c.lines.join('\n'));
    EXPECT_TRUE(shown[0].modal);
  }
}

TEST_F(About, CaptionsComeFromTheWindowOnEveryShowing) {
  TBB2 about_box;
  auto window = Open(Book({"[cInfo]", "title=Guide", "[cTool]", "BL8=Info", "[search]", "5=Done"}));
  std::vector<Shown> shown = ShowAbout(*window, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Info");
  EXPECT_EQ(shown[0].button, "Done");

  // The window's wording changes; the next showing takes it, and the lines are not doubled.
  window->SpeedButton[8]->setText("About it");
  window->SpeedButton[10]->setToolTip("Shut");
  shown = ShowAbout(*window, 2);
  ASSERT_EQ(shown.size(), 2u);
  for (const Shown& showing : shown) {
    EXPECT_EQ(showing.caption, "About it");
    EXPECT_EQ(showing.button, "Shut");
    EXPECT_EQ(showing.lines, (QStringList{"", "Guide", ""}));
  }
}

TEST_F(About, TheBoxAsDesigned) {
  TBB2 about_box;
  EXPECT_EQ(about_box.size(), QSize(361, 277));
  EXPECT_EQ(about_box.aboutms->size(), QSize(345, 233));
  EXPECT_TRUE(about_box.aboutms->isReadOnly());
  EXPECT_EQ(about_box.aboutms->font().pixelSize(), 13);
  EXPECT_EQ(about_box.aboutms->focusPolicy() & Qt::TabFocus, 0);
  EXPECT_EQ(about_box.Button1->size(), QSize(57, 25));
  EXPECT_EQ(about_box.Label1->text(), "Created with Vorpex eDevo Compiler");
  EXPECT_FALSE(about_box.Label1->isEnabled());
  EXPECT_TRUE(about_box.Label2->text().isEmpty());
  // The licences link sits between the caption's words and the button.
  EXPECT_EQ(about_box.LicencesLink->text(), "<a href=\"licences\">Licences</a>");
  EXPECT_LT(about_box.LicencesLink->geometry().right(), about_box.Button1->geometry().left());
  EXPECT_GT(about_box.LicencesLink->geometry().left(),
            about_box.Label1->geometry().left() +
                about_box.Label1->fontMetrics().horizontalAdvance(about_box.Label1->text()));
  EXPECT_EQ(BB2(), &about_box);
}

// The box's link shows the licences of the viewer's folder: here a build's, so the project's
// own and a word on the system's libraries.
TEST_F(About, TheLicencesLinkShowsTheLicences) {
  TBB2 about_box;
  auto window = Open(Book({"[cInfo]", "title=Guide"}));
  QString licences_caption, licences_text;
  bool clicked = false;
  ModalCloser closer([&](QWidget& modal) {
    if (&modal == BB2()) {
      if (clicked) return true;
      clicked = true;
      // Clicked from the box's own loop, after this answer returns.
      QLabel* link = BB2()->LicencesLink;
      QTimer::singleShot(0, link, [link] {
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->height() / 2));
      });
      return false;
    }
    licences_caption = modal.windowTitle();
    if (auto* text = modal.findChild<QPlainTextEdit*>("LicencesText"))
      licences_text = text->toPlainText();
    return true;
  });
  window->SpeedButton[8]->click();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(licences_caption, "Licences");
  EXPECT_TRUE(licences_text.startsWith("ebook: MIT\nThe libraries this viewer runs on"))
      << licences_text.left(200).toStdString();
  EXPECT_TRUE(licences_text.contains("Permission is hereby granted, free of charge"));
  EXPECT_FALSE(BB2()->isVisible());
}

class Print : public WindowTest {};

// The preview's own window, not the box that waits for the engine's PDF.
bool IsPreview(QWidget& modal) {
  return modal.objectName() == "PrintPreview";
}

TEST_F(Print, PreviewOfThePageOneAtATime) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM", "<html><body><p id=\"t\">printed page</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  int previews = 0;
  ModalCloser closer([&](QWidget& modal) {
    if (!IsPreview(modal)) return false;  // the progress box goes by itself
    PrintPreview* preview = window->webbrowser1->print_preview();
    if (preview == nullptr || preview->dialog() != &modal) return true;
    // A second request while it is open shows nothing more.
    window->SpeedButton7Click();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "PrintPreview" && widget->isVisible()) ++previews;
    return true;
  });
  window->SpeedButton[7]->click();
  EXPECT_EQ(closer.captions.size(), 1u);
  EXPECT_EQ(previews, 1);
  ASSERT_NE(window->webbrowser1->print_preview(), nullptr);
  EXPECT_FALSE(window->webbrowser1->print_preview()->Shown());
  // Closed, it opens again.
  window->SpeedButton7Click();
  EXPECT_EQ(closer.captions.size(), 2u);
}

// Prints what the preview shows to a PDF file at a low resolution; the pages it holds.
int PrintedPageCount(QPdfDocument& shown, const std::string& file_name) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setResolution(30);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString file = QString::fromStdString(TestTempFolder() + "/" + file_name);
  printer.setOutputFileName(file);
  PrintPreview::PrintDocument(shown, printer);
  QPdfDocument printed;
  printed.load(file);
  return printed.pageCount();
}

// A page of many printed pages comes as one document of them all, the page that was on screen
// when Print was pressed; the preview shows it a page at a time, and printing draws every page.
TEST_F(Print, PreviewShowsEveryPageOfALongPage) {
  std::string long_page = "<html><body><h1 id=\"t\">long page</h1>";
  for (int i = 0; i < 60; ++i)
    long_page += "<p style=\"page-break-after: always\">printed page " + std::to_string(i) + "</p>";
  long_page += "</body></html>";
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"}).Add("1.HTM", long_page);
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  int pages = 0;
  int printed = 0;
  ModalCloser closer([&](QWidget& modal) {
    if (!IsPreview(modal)) return false;
    PrintPreview* preview = window->webbrowser1->print_preview();
    if (preview == nullptr || preview->document() == nullptr) return false;
    pages = preview->document()->pageCount();
    printed = PrintedPageCount(*preview->document(), "printed.pdf");
    return true;
  });
  window->SpeedButton7Click();
  EXPECT_GE(pages, 60);
  EXPECT_EQ(printed, pages);
}

// The preview draws the pages in view, not the whole document: at first the pages at the top,
// after a scroll to the end the last ones, never the pages between.
TEST_F(Print, PreviewDrawsOnlyThePagesInView) {
  std::string long_page = "<html><body><h1 id=\"t\">long page</h1>";
  for (int i = 0; i < 60; ++i)
    long_page += "<p style=\"page-break-after: always\">printed page " + std::to_string(i) + "</p>";
  long_page += "</body></html>";
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"}).Add("1.HTM", long_page);
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  // The preview object exists once Print was pressed; it is the same on every press.
  {
    ModalCloser closer([](QWidget& modal) { return IsPreview(modal); });
    window->SpeedButton7Click();
  }
  PrintPreview* preview = window->webbrowser1->print_preview();
  ASSERT_NE(preview, nullptr);
  std::set<int> drawn;
  QObject::connect(preview, &PrintPreview::PageDrawn, [&](int page) { drawn.insert(page); });
  int pages = 0;
  std::set<int> drawn_at_first;
  bool scrolled = false;
  ModalCloser closer([&](QWidget& modal) {
    if (!IsPreview(modal) || preview->pages() == nullptr || drawn.empty()) return false;
    pages = preview->document()->pageCount();
    if (!scrolled) {
      drawn_at_first = drawn;
      QScrollBar* bar = preview->pages()->verticalScrollBar();
      bar->setValue(bar->maximum());
      scrolled = true;
      return false;
    }
    return drawn.count(pages - 1) == 1;
  });
  // A preview that never tells of a page drawn fails below instead of waiting for ever.
  QTimer give_up;
  give_up.setSingleShot(true);
  QObject::connect(&give_up, &QTimer::timeout, [&] {
    if (preview->dialog()) preview->dialog()->reject();
  });
  give_up.start(60000);
  window->SpeedButton7Click();
  ASSERT_GE(pages, 60);
  ASSERT_FALSE(drawn_at_first.empty());
  EXPECT_EQ(*drawn_at_first.begin(), 0);
  EXPECT_LT(*drawn_at_first.rbegin(), 5);
  EXPECT_EQ(drawn.count(pages - 1), 1u);
  for (int page = 10; page < pages - 10; ++page) EXPECT_EQ(drawn.count(page), 0u) << page;
}

// The text of one page of a PDF.
QString PdfPageText(QPdfDocument& document, int page) {
  return document.getAllText(page).text();
}

// A box of `position: fixed` prints once where it stands, not on every page (the engine's repeat
// of it grows with the square of the page count); the page on screen keeps its own styles, and
// printing from the preview still prints every page. A fixed box out of sight, as a manual's
// side bar of links in its narrow layout, prints nothing.
TEST_F(Print, FixedBoxesPrintOnceAndThePageIsLeftAsItWas) {
  std::string page =
      "<html><head><style>#bar{position:fixed;top:0;left:0}"
      "#aside{position:fixed;top:0;left:-1000px;width:200px}</style></head><body>"
      "<div id=\"bar\">FIXEDBAR</div><div id=\"aside\">";
  for (int i = 0; i < 200; ++i) page += "<a href=\"#p" + std::to_string(i) + "\">SIDELINK</a> ";
  page += "</div><h1 id=\"t\">fixed boxes</h1>";
  for (int i = 0; i < 8; ++i)
    page += "<p id=\"p" + std::to_string(i) +
            "\" style=\"page-break-after: always\">printed page " + std::to_string(i) + "</p>";
  page += "</body></html>";
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"}).Add("1.HTM", page);
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  std::vector<QString> texts;
  int printed = 0;
  QString printed_first;
  ModalCloser closer([&](QWidget& modal) {
    if (!IsPreview(modal)) return false;
    PrintPreview* preview = window->webbrowser1->print_preview();
    if (preview == nullptr || preview->document() == nullptr) return false;
    for (int i = 0; i < preview->document()->pageCount(); ++i)
      texts.push_back(PdfPageText(*preview->document(), i));
    printed = PrintedPageCount(*preview->document(), "fixed.pdf");
    return true;
  });
  window->SpeedButton7Click();
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(printed, static_cast<int>(texts.size()));
  EXPECT_TRUE(texts[0].contains("FIXEDBAR")) << texts[0].toStdString();
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(texts[i].contains("printed page") || i + 1 == texts.size()) << i;
    if (i > 0) {
      EXPECT_FALSE(texts[i].contains("FIXEDBAR")) << "page " << i + 1;
    }
    EXPECT_FALSE(texts[i].contains("SIDELINK")) << "page " << i + 1;
  }
  // The print's style has left the page again; on screen the box is fixed as before.
  ASSERT_TRUE(WaitUntil(
      [&] { return Script(*window, "String(document.querySelectorAll('style').length)") == "1"; }));
  EXPECT_EQ(Script(*window, "getComputedStyle(document.getElementById('bar')).position"), "fixed");
  EXPECT_EQ(Script(*window, "getComputedStyle(document.documentElement).transform"), "none");
}

// Clicks Cancel in the box that waits for the engine as soon as it is shown, before the engine
// answers.
class CancelWhenShown : public QObject {
 public:
  CancelWhenShown() { qApp->installEventFilter(this); }
  ~CancelWhenShown() override { qApp->removeEventFilter(this); }
  bool cancelled = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == "PrintPreviewProgress") {
      QPointer<QProgressDialog> progress = qobject_cast<QProgressDialog*>(watched);
      QTimer::singleShot(0, this, [this, progress] {
        QPushButton* cancel = progress ? progress->findChild<QPushButton*>() : nullptr;
        if (!cancel) return;
        cancel->click();
        cancelled = true;
      });
    }
    return false;
  }
};

// The reader may give up waiting for the engine; Print works again afterwards.
TEST_F(Print, TheWaitCanBeCancelled) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM", "<html><body><p id=\"t\">printed page</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  {
    CancelWhenShown cancel;
    bool previewed = false;
    ModalCloser closer([&](QWidget& modal) {
      previewed = previewed || IsPreview(modal);
      return true;
    });
    window->SpeedButton7Click();
    EXPECT_TRUE(cancel.cancelled);
    EXPECT_FALSE(previewed) << "a preview came all the same";
  }
  // The engine's answer to the cancelled job is let go; then Print works again.
  ASSERT_TRUE(WaitUntil([&] {
    ModalCloser closer([&](QWidget& modal) { return IsPreview(modal); });
    window->SpeedButton7Click();
    return !closer.captions.empty() && closer.captions.back() == "Print preview";
  }));
}

TEST_F(Print, PreviewPaintsThePage) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM"})
      .Add("1.HTM", "<html><body><p id=\"t\">printed page</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  {
    ModalCloser closer([](QWidget& modal) { return IsPreview(modal); });
    window->SpeedButton7Click();
  }
  PrintPreview* preview = window->webbrowser1->print_preview();
  ASSERT_NE(preview, nullptr);
  std::vector<bool> paintings;
  QObject::connect(preview, &PrintPreview::Painted, [&](bool ok) { paintings.push_back(ok); });
  // Closed once the preview has the page.
  ModalCloser closer([&](QWidget& modal) { return IsPreview(modal) && !paintings.empty(); });
  window->SpeedButton7Click();
  ASSERT_FALSE(paintings.empty());
  EXPECT_TRUE(paintings.front());
}

TEST_F(Print, NothingWithoutADocument) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({{20, '1'}})});
  auto window = Open(book);
  Pump(200);
  ASSERT_FALSE(window->webbrowser1->HasDocument());
  ModalCloser closer;
  window->SpeedButton7Click();
  Pump(200);
  EXPECT_TRUE(closer.captions.empty());
  EXPECT_EQ(window->webbrowser1->print_preview(), nullptr);
}

class Exit : public WindowTest {};

TEST_F(Exit, ClosesThroughTheClosingSteps) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({}), "home=1.HTM", "[cEve]", "bookmark=1",
                 "close=Goodbye", "[cInfo]", "title=Exit book", "enumber=X1"})
      .Add("1.HTM", "<html><body><p id=\"t\">page</p></body></html>");
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  ClearRecordedMessages();
  QSignalSpy closed(window.get(), &TBB1::Closed);
  window->SpeedButton[9]->click();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(ReadUserString(BookmarkKeyPath("Exit book", "X1"), "bookmark"),
            QStringLiteral("http://ebook/1.HTM"));
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_EQ(RecordedMessages()[0].caption, "Exit book");
  EXPECT_EQ(RecordedMessages()[0].text, "Goodbye");
}

}  // namespace
}  // namespace ebook
