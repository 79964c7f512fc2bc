#pragma once
// A box that a page asked for, under its page's message gate (page_message_gate.h): from the
// gate's second message on, the box carries the check box that stops them, and whether the reader
// ticked it is told to the gate once the box has closed (when this goes).

class QCheckBox;
class QDialog;

namespace ebook {

class PageMessageGate;

class GatedBox {
 public:
  GatedBox(PageMessageGate& gate, QDialog& box);
  ~GatedBox();
  GatedBox(const GatedBox&) = delete;
  GatedBox& operator=(const GatedBox&) = delete;

 private:
  PageMessageGate& gate_;
  QCheckBox* stop_ = nullptr;  // owned by the box
};

}  // namespace ebook
