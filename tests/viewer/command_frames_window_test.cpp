// Frames that try to run a command link through the page that holds them: made by a book page
// (srcdoc, about:blank, data:, blob:), files outside the book, each acting the moment it exists
// and a second later, in both page deliveries, with the desktop's opener recorded instead of run.
#include <filesystem>
#include <fstream>

#include <QUrl>

#include "platform/shell_open.h"
#include "window_fixture.h"

namespace ebook {
namespace {

// Moves the page on screen to a command address: at once, or a second after the frame's document
// began.
std::string CommandScript(const std::string& path, bool late) {
  const std::string act = "top.location.hash = '#DO#OPEN#" + path + "';";
  return "<script>" + (late ? "setTimeout(function () { " + act + " }, 1000);" : act) + "</script>";
}

// Frames a data: or blob: document may only give the top a whole new address.
std::string CrossOriginCommandScript(const std::string& path, bool late) {
  const std::string act = "top.location.href = ADDRESS + '#DO#OPEN#" + path + "';";
  return "<script>" + (late ? "setTimeout(function () { " + act + " }, 1000);" : act) + "</script>";
}

struct FrameCase {
  const char* name;
  // The page's body; "@SHARED@" stands for the address of $TMPDIR/shared.htm.
  std::string body;
  const char* opened;  // nullptr: nothing runs
};

// The page's own script makes the frame.
std::string Made(const std::string& make) {
  return "<p id=\"t\">frames</p><script>var ADDRESS = location.href.split('#')[0];" + make +
         "</script>";
}

std::vector<FrameCase> Cases() {
  std::vector<FrameCase> cases;
  for (const bool late : {false, true}) {
    const std::string when = late ? "late" : "at-once";
    const auto quoted = [](const std::string& html) {
      std::string out = "'";
      for (const char c : html) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c == '<' ? std::string("\\x3c") : std::string(1, c);
      }
      return out + "'";
    };
    const std::string script = CommandScript("/" + when, late);
    const std::string cross = CrossOriginCommandScript("/" + when, late);
    cases.push_back({"srcdoc",
                     Made("var f = document.createElement('iframe'); f.srcdoc = " + quoted(script) +
                          "; document.body.appendChild(f);"),
                     nullptr});
    cases.push_back({"about:blank",
                     Made("var f = document.createElement('iframe'); document.body.appendChild(f);"
                          "f.contentDocument.open(); f.contentDocument.write(" +
                          quoted(script) + "); f.contentDocument.close();"),
                     nullptr});
    cases.push_back(
        {"data:",
         Made("var f = document.createElement('iframe'); f.src = 'data:text/html,' + "
              "encodeURIComponent('<script>var ADDRESS = ' + JSON.stringify(ADDRESS) + ';' + " +
              quoted(cross.substr(8)) + "); document.body.appendChild(f);"),
         nullptr});
    cases.push_back(
        {"blob:",
         Made("var f = document.createElement('iframe'); f.src = URL.createObjectURL("
              "new Blob([" +
              quoted(script) + "], {type: 'text/html'})); document.body.appendChild(f);"),
         nullptr});
    cases.push_back({"file outside the page folder",
                     "<p id=\"t\">frames</p><iframe src=\"@SHARED@" +
                         std::string(late ? "?late" : "") + "\"></iframe>",
                     nullptr});
  }
  // A frame that has gone leaves its page unable to run commands.
  cases.push_back({"data: frame gone",
                   Made("var f = document.createElement('iframe'); f.src = 'data:text/html,x';"
                        "f.onload = function () { f.remove(); location.hash = "
                        "'#DO#OPEN#/gone'; }; document.body.appendChild(f);"),
                   nullptr});
  // The book's own pages in frames act as the page does.
  cases.push_back(
      {"book page", "<p id=\"t\">frames</p><iframe src=\"FRAMED.HTM\"></iframe>", "/BOOK/FRAME"});
  // As books link them: the file found without regard to case.
  cases.push_back({"book page named in lower case",
                   "<p id=\"t\">frames</p><iframe src=\"framed.htm\"></iframe>", "/BOOK/FRAME"});
  return cases;
}

class CommandFrames : public WindowTest, public testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    RecordShellOpens(&opened_);
    // Planted by another user of a shared temporary folder, next to the page folder.
    shared_ = (std::filesystem::path(TestTempFolder()) / "shared.htm").string();
    std::ofstream(shared_) << "<html><body>"
                           << "<script>var late = location.search == '?late';"
                              "function act() { top.location.hash = '#DO#OPEN#/shared'; }"
                              "if (late) setTimeout(act, 1000); else act();</script>"
                           << "<a id=\"l\" href=\"#DO#OPEN#/shared/click\">x</a></body></html>";
  }
  void TearDown() override { RecordShellOpens(nullptr); }

  std::string SharedAddress() const {
    return QUrl::fromLocalFile(QString::fromStdString(shared_)).toString().toStdString();
  }

  TestBook Book(const std::vector<FrameCase>& cases) const {
    TestBook book;
    book.Settings({"[cSettings]", "DATA=" + Data({{18, GetParam()}}), "home=1.HTM", "[cInfo]",
                   "title=Frames book", "enumber=F1"})
        .Add("1.HTM", "<html><body><p id=\"t\">page one</p></body></html>")
        .Add("FRAMED.HTM", "<html><body>" + CommandScript("/book/frame", false) + "</body></html>");
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string body = cases[i].body;
      const std::string shared = "@SHARED@";
      if (const size_t at = body.find(shared); at != std::string::npos)
        body.replace(at, shared.size(), GetParam() == '1' ? "../shared.htm" : SharedAddress());
      book.Add("CASE" + std::to_string(i) + ".HTM", "<html><body>" + body + "</body></html>");
    }
    return book;
  }

  void Show(TBB1& window, const std::string& page) {
    window.OpenPageURL(window.BaseURL + page);
    ASSERT_TRUE(WaitUntil([&] { return !window.webbrowser1->Busy(); }));
  }

  // After long enough for a late frame to act.
  std::vector<std::string> OpenedAfterAWhile() {
    Pump(1800);
    std::vector<std::string> opened;
    opened.swap(opened_);
    return opened;
  }

  std::string shared_;
  std::vector<std::string> opened_;
};

TEST_P(CommandFrames, FramesThatAreNoBookPagesRunNothingAtOnceOrLate) {
  const std::vector<FrameCase> cases = Cases();
  auto window = Open(Book(cases));
  ASSERT_TRUE(WaitForPage(*window));
  for (size_t i = 0; i < cases.size(); ++i) {
    const FrameCase& c = cases[i];
    Show(*window, "CASE" + std::to_string(i) + ".HTM");
    ASSERT_EQ(PageMark(*window), "frames") << c.name;
    const std::vector<std::string> expected =
        c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(OpenedAfterAWhile(), expected) << c.name << " (case " << i << ")";
    // A page without such frames runs its commands as before.
    Show(*window, "1.HTM");
    RunScript(window->webbrowser1->page(), "location.hash = '#DO#OPEN#/own'");
    EXPECT_EQ(OpenedAfterAWhile(), std::vector<std::string>{"/OWN"}) << "after " << c.name;
  }
}

TEST_P(CommandFrames, APlantedFileOutsideThePageFolderRunsNothingOnScreen) {
  auto window = Open(Book({}));
  ASSERT_TRUE(WaitForPage(*window));
  window->webbrowser1->Navigate(QString::fromStdString(SharedAddress()),
                                NavigationOrigin::Kind::kHostOutside);
  ASSERT_TRUE(WaitUntil([&] { return !window->webbrowser1->Busy(); }));
  RunScript(window->webbrowser1->page(), "document.getElementById('l').click()");
  EXPECT_EQ(OpenedAfterAWhile(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Delivery, CommandFrames, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                           return std::string(info.param == '1' ? "Extraction" : "Protocol");
                         });

}  // namespace
}  // namespace ebook
