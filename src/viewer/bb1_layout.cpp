// TBB1's layout as the book's settings and the side pane change it once the controls are built:
// apart from the form, so that the parts that change it need nothing of the form's building.
#include "viewer/bb1.h"

namespace ebook {

void TBB1::ShowSplitter(bool shown) {
  splitter_shown_ = shown;
  Splitter1->setHandleWidth(shown ? 5 : 0);
}

void TBB1::MoveToolbarToBottom() {
  layout_->removeWidget(Panel1);
  layout_->addWidget(Panel1);
  toolbar_at_bottom_ = true;
}

}  // namespace ebook
