#include "platform/browser_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineView>

#include "platform/application_layer.h"

namespace ebook {
namespace {

// The page's view, or no owner when the page is shown nowhere.
QWidget* OwnerOf(QWebEnginePage& page) {
  return QWebEngineView::forPage(&page);
}

// From the gate's second message on, the box carries the check box that stops them; whether the
// reader ticked it is told to the gate once the box has closed.
class GatedBox {
 public:
  GatedBox(PageMessageGate& gate, QDialog& box) : gate_(gate) {
    if (!gate.offer_stop()) return;
    stop_ = new QCheckBox(QString::fromLatin1(kStopPageMessagesText));
    if (auto* message_box = qobject_cast<QMessageBox*>(&box)) {
      message_box->setCheckBox(stop_);
    } else {
      // A dialog lays itself out when first asked its size.
      box.sizeHint();
      if (box.layout()) {
        box.layout()->addWidget(stop_);
      } else {
        stop_->setParent(&box);
      }
    }
  }
  ~GatedBox() { gate_.Shown(stop_ && stop_->isChecked()); }
  GatedBox(const GatedBox&) = delete;
  GatedBox& operator=(const GatedBox&) = delete;

 private:
  PageMessageGate& gate_;
  QCheckBox* stop_ = nullptr;  // owned by the box
};

}  // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::loadStarted, this, [this] { message_gate_.Reset(); });
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
  if (!OnNavigationRequest) return true;
  return OnNavigationRequest(url, type, main_frame);
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString& message) {
  if (message_gate_.stopped()) return;
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(), message, QMessageBox::Ok,
                  OwnerOf(*this));
  box.setWindowIcon(QApplication::windowIcon());
  const GatedBox gated(message_gate_, box);
  box.exec();
}

// A stopped page's questions are answered as a reader who cancels them.
bool BrowserPage::javaScriptConfirm(const QUrl&, const QString& message) {
  if (message_gate_.stopped()) return false;
  QMessageBox box(QMessageBox::Question, ApplicationTitle(), message,
                  QMessageBox::Ok | QMessageBox::Cancel, OwnerOf(*this));
  box.setWindowIcon(QApplication::windowIcon());
  const GatedBox gated(message_gate_, box);
  return box.exec() == QMessageBox::Ok;
}

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString& message,
                                   const QString& default_value, QString* result) {
  if (message_gate_.stopped()) return false;
  QInputDialog dialog(OwnerOf(*this));
  dialog.setWindowTitle(ApplicationTitle());
  dialog.setWindowIcon(QApplication::windowIcon());
  dialog.setLabelText(message);
  dialog.setTextValue(default_value);
  const GatedBox gated(message_gate_, dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (result) *result = dialog.textValue();
  return true;
}

}  // namespace ebook
