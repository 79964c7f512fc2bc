#include "platform/find_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace ebook {

FindDialog::FindDialog(QWebEnginePage* page, QWidget* parent) : QDialog(parent), page_(page) {
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(tr("Find"));
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(tr("Find what:"), this));
  text_ = new QLineEdit(this);
  row->addWidget(text_, 1);
  find_next_ = new QPushButton(tr("Find Next"), this);
  find_next_->setDefault(true);
  row->addWidget(find_next_);
  layout->addLayout(row);

  auto* options = new QHBoxLayout();
  match_case_ = new QCheckBox(tr("Match case"), this);
  options->addWidget(match_case_);
  auto* direction = new QGroupBox(tr("Direction"), this);
  auto* directions = new QHBoxLayout(direction);
  up_ = new QRadioButton(tr("Up"), direction);
  down_ = new QRadioButton(tr("Down"), direction);
  down_->setChecked(true);
  directions->addWidget(up_);
  directions->addWidget(down_);
  options->addWidget(direction);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  options->addWidget(cancel, 0, Qt::AlignBottom);
  layout->addLayout(options);

  status_ = new QLabel(this);
  layout->addWidget(status_);

  find_next_->setEnabled(false);
  connect(text_, &QLineEdit::textChanged, this,
          [this](const QString& text) { find_next_->setEnabled(!text.isEmpty()); });
  connect(find_next_, &QPushButton::clicked, this, &FindDialog::FindNext);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The engine answers every search with this signal, also one that finds nothing.
  connect(page_, &QWebEnginePage::findTextFinished, this,
          [this](const QWebEngineFindTextResult& result) {
            if (!searching_) return;
            const int matches = result.numberOfMatches();
            status_->setText(matches == 0 ? tr("The text was not found.") : QString());
            emit Found(matches);
          });
}

void FindDialog::Open() {
  show();
  raise();
  activateWindow();
  text_->setFocus();
  text_->selectAll();
}

void FindDialog::FindNext() {
  const QString text = text_->text();
  if (text.isEmpty()) return;
  QWebEnginePage::FindFlags flags;
  if (match_case_->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
  if (up_->isChecked()) flags |= QWebEnginePage::FindBackward;
  searching_ = true;
  // The engine goes on with the last search for the same text, keeping its old options; other
  // options start a new one.
  if (text == last_text_ && flags.toInt() != last_flags_) page_->findText(QString());
  last_text_ = text;
  last_flags_ = flags.toInt();
  page_->findText(text, flags);
}

// Closing the dialog takes the highlight off the page.
void FindDialog::done(int result) {
  searching_ = false;
  last_text_.clear();
  page_->findText(QString());
  status_->clear();
  QDialog::done(result);
}

}  // namespace ebook
