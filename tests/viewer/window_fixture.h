#pragma once
// A main window made from a test book, with waits for its pages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QWebEnginePage>

#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "protocol/te_protocol.h"
#include "viewer/bb1.h"
#include "window_test_support.h"

namespace ebook {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearRecordedMessages();
    ResetTerminated();
  }

  std::unique_ptr<TBB1> Open(const TestBook& book, std::vector<std::string> arguments = {}) {
    book.Use();
    auto window = std::make_unique<TBB1>(factory_, std::move(arguments));
    window->ShowAsDesigned();
    return window;
  }

  // Until a document has completed and nothing loads any more.
  static bool WaitForPage(TBB1& window) {
    return WaitUntil([&] { return window.FirstDocumentComplete && !window.webbrowser1->Busy(); });
  }
  static bool WaitForAddress(TBB1& window, const QString& address) {
    return WaitUntil([&] {
      return window.webbrowser1->LocationURL() == address && !window.webbrowser1->Busy();
    });
  }
  static QString Script(TBB1& window, const QString& script) {
    return RunScript(window.webbrowser1->page(), script).toString();
  }
  // The text of the element with id "t", the mark every test page carries.
  static QString PageMark(TBB1& window) {
    return Script(window,
                  "(function(){var e=document.getElementById('t');"
                  "return e ? e.textContent : 'no mark';})()");
  }

  TeProtocolFactory factory_;
};

// A book of a few pages, a style sheet and a picture in a subfolder, stored in upper case as the
// builder stores names.
inline TestBook PagesBook() {
  TestBook book;
  book.Add("1.HTM",
           "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
           "<p id=\"t\">page one</p><img id=\"i\" src=\"pics/dot.png\"></body></html>")
      .Add("2.HTM", "<html><body><p id=\"t\">page two</p></body></html>")
      .Add("3.HTM", "<html><body><p id=\"t\">page three</p></body></html>")
      .Add("A ACTION.HTM", "<html><body><p id=\"t\">action page</p></body></html>")
      .Add("STYLE.CSS", "#t { color: rgb(255, 0, 0); }")
      .Add("PICS/DOT.PNG", PngPicture());
  return book;
}

}  // namespace ebook
