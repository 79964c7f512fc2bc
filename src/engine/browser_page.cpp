#include "engine/browser_page.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineView>

#include "platform/application_layer.h"
#include "platform/gated_box.h"

namespace ebook {
namespace {

// The page's view, or no owner when the page is shown nowhere.
QWidget* OwnerOf(QWebEnginePage& page) {
  return QWebEngineView::forPage(&page);
}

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
