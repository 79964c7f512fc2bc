#include "viewer/licences_box.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/runtime_licences.h"

namespace ebook {

void ShowLicences(QWidget* parent) {
  QDialog box(parent);
  box.setObjectName(QStringLiteral("Licences"));
  box.setWindowTitle(QStringLiteral("Licences"));
  box.setModal(true);
  auto* layout = new QVBoxLayout(&box);
  auto* text = new QPlainTextEdit(&box);
  text->setObjectName(QStringLiteral("LicencesText"));
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(
      QString::fromStdString(LicencesReport(QCoreApplication::applicationDirPath().toStdString())));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  box.resize(620, 460);
  if (parent != nullptr) box.move(parent->frameGeometry().center() - box.rect().center());
  box.exec();
}

}  // namespace ebook
