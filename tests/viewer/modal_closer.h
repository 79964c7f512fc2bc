#pragma once
// Modal windows (message boxes, script dialogs, the About box, the print preview) run their own
// event loop; this answers them from inside it, as a reader would.

#include <functional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace ebook {

// Closes every modal window that comes up while it lives, after noting its caption. `answer` sees
// the window first, as often as needed until it returns true (it may close the window itself).
class ModalCloser {
 public:
  explicit ModalCloser(std::function<bool(QWidget&)> answer = {}) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      if (answer_ && !answer_(*modal)) return;
      captions.push_back(modal->windowTitle());
      if (!modal->isVisible()) return;
      if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Ok)) {
        box->button(QMessageBox::Ok)->click();
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        if (dialog->isVisible()) dialog->accept();
      } else {
        modal->close();
      }
    });
    timer_.start(20);
  }
  std::vector<QString> captions;

 private:
  std::function<bool(QWidget&)> answer_;
  QTimer timer_;
};

}  // namespace ebook
