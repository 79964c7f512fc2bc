// Back, Next, Reload, Home and Stop in the three modes (automatic advance, table-of-contents
// stepping, browser history), the steps through the table of contents, the advance timer and the
// browser's command-state and document-complete events.
#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/rules/command_link.h"
#include "viewer/rules/navigation_rules.h"

namespace ebook {
namespace {

const TocNode* SelectedNode(const TTreeViewEx& tree) {
  const QList<QTreeWidgetItem*> selected = tree.selectedItems();
  // Only the first selected item counts; with nothing selected the result is null, which the steps
  // through the contents take as their starting point.
  return selected.isEmpty() ? nullptr : tree.NodeOf(selected.front());
}

// Every change of selection opens the newly selected node's page; none clears the selection.
void Select(TTreeViewEx& tree, const TocNode* node) {
  TTreeNode* item = tree.ItemOf(node);
  if (item == nullptr) {
    // Clearing the selection alone would leave the current item in place, so both are reset.
    tree.clearSelection();
    tree.setCurrentItem(nullptr);
    return;
  }
  tree.setCurrentItem(item);
  item->setSelected(true);
}

}  // namespace

void TBB1::BindNavigation() {
  connect(SpeedButton[kBackButton], &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton[kNextButton], &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton[kReloadButton], &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(SpeedButton[kHomeButton], &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(SpeedButton[kStopButton], &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
}

void TBB1::SpeedButton1Click() {
  // CanGoBack holds what webbrowser1CommandStateChange last recorded. When the answer is the
  // timer, Back moves the reader forward like Next, because each tick calls listaNext.
  switch (BackAction(DataFlag(kDataAutoAdvance), DataFlag(kDataReadingOrder), CanGoBack)) {
    case StepAction::kEnableTimer:
      Timer1->setEnabled(true);
      break;
    case StepAction::kTocStep:
      listaBack();
      break;
    case StepAction::kHistory:
      webbrowser1->GoBack();
      break;
    case StepAction::kNothing:
      break;
  }
}

void TBB1::SpeedButton2Click() {
  switch (NextAction(DataFlag(kDataAutoAdvance), DataFlag(kDataReadingOrder), CanGoForward)) {
    case StepAction::kEnableTimer:
      Timer1->setEnabled(true);
      break;
    case StepAction::kTocStep:
      listaNext();
      break;
    case StepAction::kHistory:
      webbrowser1->GoForward();
      break;
    case StepAction::kNothing:
      break;
  }
}

void TBB1::SpeedButton3Click() {
  webbrowser1->Refresh();
}

void TBB1::SpeedButton4Click() {
  const Bytes url = BaseURL + DevoSettings().home;
  // Home is then the first top-level node of the contents, not the home page of the settings; with
  // no nodes, the null passed to Select clears the selection.
  if (DataFlag(kDataReadingOrder) == '1') {
    // Selecting the node that is already selected changes nothing and opens nothing.
    Select(*TOCtree,
           TOCtree->topLevelItemCount() > 0 ? TOCtree->NodeOf(TOCtree->topLevelItem(0)) : nullptr);
  } else {
    OpenPageURL(url);
  }
}

void TBB1::SpeedButton5Click() {
  webbrowser1->Stop();
  // Stopping the load alone is not enough: the next tick would open another page. Back or Next can
  // start the timer again.
  if (DataFlag(kDataAutoAdvance) == '1') Timer1->setEnabled(false);
}

void TBB1::listaNext() {
  // The nodes are worked out once, from the node selected before the loop, so the selections made
  // inside it do not alter the list. They are selected in the order given, and the last one stays
  // selected.
  for (const TocNode* node : ListaNextSelections(TOCtree->tree(), SelectedNode(*TOCtree)))
    Select(*TOCtree, node);
}

void TBB1::listaBack() {
  for (const TocNode* node : ListaBackSelections(TOCtree->tree(), SelectedNode(*TOCtree)))
    Select(*TOCtree, node);
}

void TBB1::Timer1Timer() {
  listaNext();
}

void TBB1::webbrowser1CommandStateChange(int command, bool enable) {
  // When the reading order rules recording out, both flags keep their earlier values.
  if (!RecordsCommandStates(DataFlag(kDataReadingOrder))) return;
  if (command == CSC_NAVIGATEFORWARD) CanGoForward = enable;
  if (command == CSC_NAVIGATEBACK) CanGoBack = enable;
}

void TBB1::webbrowser1DocumentComplete() {
  // bookmarkLAST falls back on this address when the book is closed on a page that is not its own,
  // so such pages must not overwrite it.
  if (ShowsBookPage()) LastBookPage = WithoutCommand(TextBytes(webbrowser1->LocationURL()));
  UIActivateDocument();
  if (!SearchPanel->isHidden()) SearchTree->setFocus();
  // The last setFocus wins, so this order matters. The flag is still false while the first
  // document completes: the page or the search results keep the focus then, and a visible contents
  // pane takes it from the second document on.
  if (FirstDocumentComplete && !TocPanel->isHidden()) TOCtree->setFocus();
  FirstDocumentComplete = true;
  emit DocumentCompleted();
}

}  // namespace ebook
