#include "platform/gated_box.h"

#include <QCheckBox>
#include <QDialog>
#include <QLayout>
#include <QMessageBox>

#include "platform/page_message_gate.h"

namespace ebook {

GatedBox::GatedBox(PageMessageGate& gate, QDialog& box) : gate_(gate) {
  if (!gate.offer_stop()) return;
  stop_ = new QCheckBox(QString::fromLatin1(kStopPageMessagesText));
  if (auto* message_box = qobject_cast<QMessageBox*>(&box)) {
    message_box->setCheckBox(stop_);
    return;
  }
  // A dialog lays itself out when first asked its size.
  box.sizeHint();
  if (box.layout()) {
    box.layout()->addWidget(stop_);
  } else {
    stop_->setParent(&box);
  }
}

GatedBox::~GatedBox() {
  gate_.Shown(stop_ && stop_->isChecked());
}

}  // namespace ebook
