// Keys in a page's text fields, in the real window with the real engine: the editing shortcuts
// that come with Ctrl (select all, word steps, paste, undo...) must do nothing there either, while
// plain keys edit the field as usual.
#include <QClipboard>
#include <QGuiApplication>

#include "page_input.h"

namespace ebook {
namespace {

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct FieldKeys {
  const char* name;
  const char* field;  // "input" or "textarea"
  std::vector<Key> keys;
  // The field's value afterwards, with the "." that the test types last at the caret. Every field
  // starts as "hello world" with the caret at its end, and the clipboard holds "PASTED".
  const char* value;
};

void PrintTo(const FieldKeys& keys, std::ostream* out) {
  *out << keys.name;
}

const Key kTypeX{Qt::Key_X};

class PageFieldKeys : public WindowTest, public testing::WithParamInterface<FieldKeys> {};

// A book that hides the context menu (DATA position 11) keeps every Ctrl key from the page, the
// viewer's copy and select-all included.
TEST_P(PageFieldKeys, CtrlShortcutsDoNothingInTheField) {
  TestBook book;
  book.Settings({"[cSettings]", "DATA=" + Data({{11, '1'}}), "home=1.HTM"})
      .Add("1.HTM",
           "<html><body style=\"margin:0\"><p id=\"t\">fields</p>"
           "<input id=\"input\" value=\"hello world\" style=\"width:300px;height:30px\"><br>"
           "<textarea id=\"textarea\" style=\"width:300px;height:60px\">hello world</textarea>"
           "</body></html>");
  QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
  auto window = Open(book);
  ASSERT_TRUE(WaitForPage(*window));
  window->UIActivateDocument();
  const QString field = QString::fromLatin1(GetParam().field);
  ASSERT_TRUE(ClickElement(*window, field));
  RunScript(window->webbrowser1->page(),
            QStringLiteral("(function(){var f=document.getElementById('%1');f.focus();"
                           "f.setSelectionRange(f.value.length,f.value.length);})()")
                .arg(field));
  ASSERT_TRUE(WaitUntil([&] { return Script(*window, "document.activeElement.id") == field; }));

  QWidget* input = PageInput(*window);
  for (const Key& key : GetParam().keys) QTest::keyClick(input, key.key, key.modifiers);
  // A last plain key that leaves a mark, so that the wait ends once every key has arrived.
  QTest::keyClick(input, Qt::Key_Period);
  const QString value = QStringLiteral("document.getElementById('%1').value").arg(field);
  EXPECT_TRUE(WaitUntil([&] { return Script(*window, value).contains('.'); }, 5000));
  Pump(200);
  EXPECT_EQ(Script(*window, value), QString::fromLatin1(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageFieldKeys,
    testing::Values(
        FieldKeys{"PlainTyping", "input", {{Qt::Key_A}, {Qt::Key_B}}, "hello worldab."},
        FieldKeys{"PlainBackspaceAndHome",
                  "input",
                  {{Qt::Key_Backspace}, {Qt::Key_Home}, kTypeX},
                  "x.hello worl"},
        FieldKeys{"SelectAllThenType",
                  "input",
                  {{Qt::Key_A, Qt::ControlModifier}, kTypeX},
                  "hello worldx."},
        FieldKeys{
            "CtrlHome", "input", {{Qt::Key_Home, Qt::ControlModifier}, kTypeX}, "hello worldx."},
        FieldKeys{
            "CtrlLeft", "input", {{Qt::Key_Left, Qt::ControlModifier}, kTypeX}, "hello worldx."},
        FieldKeys{"CtrlShiftLeftThenType",
                  "input",
                  {{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}, kTypeX},
                  "hello worldx."},
        FieldKeys{
            "CtrlBackspace", "input", {{Qt::Key_Backspace, Qt::ControlModifier}}, "hello world."},
        FieldKeys{"CtrlDeleteAfterHome",
                  "input",
                  {{Qt::Key_Home}, {Qt::Key_Delete, Qt::ControlModifier}},
                  ".hello world"},
        FieldKeys{"CtrlV", "input", {{Qt::Key_V, Qt::ControlModifier}}, "hello world."},
        FieldKeys{"CtrlZAfterTyping",
                  "input",
                  {kTypeX, {Qt::Key_Z, Qt::ControlModifier}},
                  "hello worldx."},
        FieldKeys{"CtrlAThenCtrlX",
                  "input",
                  {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier}},
                  "hello world."},
        FieldKeys{"TextareaPlainTyping", "textarea", {{Qt::Key_A}}, "hello worlda."},
        FieldKeys{"TextareaSelectAllThenType",
                  "textarea",
                  {{Qt::Key_A, Qt::ControlModifier}, kTypeX},
                  "hello worldx."},
        FieldKeys{"TextareaCtrlHome",
                  "textarea",
                  {{Qt::Key_Home, Qt::ControlModifier}, kTypeX},
                  "hello worldx."},
        FieldKeys{"TextareaCtrlBackspace",
                  "textarea",
                  {{Qt::Key_Backspace, Qt::ControlModifier}},
                  "hello world."},
        FieldKeys{"TextareaCtrlV", "textarea", {{Qt::Key_V, Qt::ControlModifier}}, "hello world."}),
    [](const testing::TestParamInfo<FieldKeys>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ebook
