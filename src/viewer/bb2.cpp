#include "viewer/bb2.h"

namespace ebook {

TBB2::TBB2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BB2"));
  setWindowTitle(QStringLiteral("About"));
}

}  // namespace ebook
