// TBB1's own keys. They act from anywhere in the window, the page included, and never reach the
// engine: a window shortcut takes its key before the page sees it, and the page's key filter
// leaves every key with Ctrl to the window (the book's Ctrl policy for the engine holds).
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/find_bar.h"
#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/rules/zoom_steps.h"

namespace ebook {

void TBB1::BindKeys() {
  const auto bind = [this](const QList<QKeySequence>& keys, auto act) {
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, act);
    addAction(action);
  };
  bind({QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { webbrowser1->ShowFindBar(); });
  bind({QKeySequence(Qt::Key_F3)}, [this] { FindAgain(false); });
  bind({QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { FindAgain(true); });
  bind({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
       [this] { Zoom(+1); });
  bind({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { Zoom(-1); });
  bind({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { Zoom(0); });
  bind({QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { SpeedButton1Click(); });
  bind({QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { SpeedButton2Click(); });
  bind({QKeySequence(Qt::Key_F5)}, [this] { SpeedButton3Click(); });
  // Print only in a book that shows its Print button.
  bind({QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] {
    if (DataFlag(kDataPrintButton) == '1') SpeedButton7Click();
  });
  // A book that hides the context menu (DATA position 11) means to keep its text in.
  bind({QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] {
    if (DataFlag(kDataNoContextMenu) != '1')
      webbrowser1->page()->triggerAction(QWebEnginePage::Copy);
  });
  bind({QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] {
    if (DataFlag(kDataNoContextMenu) != '1')
      webbrowser1->page()->triggerAction(QWebEnginePage::SelectAll);
  });
}

// F3 and Shift+F3: the find bar's next or previous match, shown again if it was closed; the bar
// itself while it has nothing to find.
void TBB1::FindAgain(bool backward) {
  FindBar* bar = webbrowser1->find_bar();
  if (bar == nullptr || bar->text_field()->text().isEmpty()) {
    webbrowser1->ShowFindBar();
    return;
  }
  if (bar->isHidden()) bar->show();
  if (backward) {
    bar->FindPrevious();
  } else {
    bar->FindNext();
  }
}

// One level up or down, or (0) back to the page's own size.
void TBB1::Zoom(int direction) {
  QWebEngineView* view = webbrowser1->view();
  view->setZoomFactor(direction == 0 ? 1.0 : NextZoom(view->zoomFactor(), direction));
}

}  // namespace ebook
