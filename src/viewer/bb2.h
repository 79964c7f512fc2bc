#pragma once
// The About box TBB2: made hidden at start, shown when the reader asks for it. Its content comes
// with the About box's own work.

#include <QDialog>

namespace ebook {

class TBB2 : public QDialog {
 public:
  explicit TBB2(QWidget* parent = nullptr);
};

}  // namespace ebook
