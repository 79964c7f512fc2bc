/*
 * Drives the find row through the page's asynchronous text search. Typing, the case box, the arrow
 * buttons and the keys all lead to Find, which hands the engine the text and fills in the count
 * when the answer comes back. Each search, each close and each page load raises one shared
 * counter, and an answer that carries an older number is dropped, so a late result cannot
 * overwrite the status of a newer state.
 */
#include "engine/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace ebook {

FindBar::FindBar(QWebEnginePage* page, QWidget* parent) : QFrame(parent), page_(page) {
  setObjectName(QStringLiteral("FindBar"));
  setFrameShape(QFrame::StyledPanel);
  // One row: the page keeps the rest of the control's height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(new QLabel(tr("Find:"), this));
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("FindText"));
  text_->setClearButtonEnabled(true);
  text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 10);
  row->addWidget(text_, 1);
  previous_ = new QToolButton(this);
  previous_->setArrowType(Qt::UpArrow);
  previous_->setToolTip(tr("Previous match (Shift+F3)"));
  previous_->setAutoRaise(true);
  row->addWidget(previous_);
  next_ = new QToolButton(this);
  next_->setArrowType(Qt::DownArrow);
  next_->setToolTip(tr("Next match (F3)"));
  next_->setAutoRaise(true);
  row->addWidget(next_);
  match_case_ = new QCheckBox(tr("Match case"), this);
  row->addWidget(match_case_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  // Wide enough for "No matches" from the start, so the text field does not shrink when that
  // message appears.
  status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(tr("No matches")) + 8);
  row->addWidget(status_);
  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("\u00D7"));
  close_->setToolTip(tr("Close (Esc)"));
  close_->setAutoRaise(true);
  row->addWidget(close_);
  setFocusProxy(text_);

  // Each change of the text or of the case searches from the top again, as the reader types.
  connect(text_, &QLineEdit::textEdited, this, [this] { Find(false, true); });
  // textChanged also fires when code sets the text, which textEdited does not: the buttons follow
  // the field either way, while a text set by code starts no search.
  connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
    previous_->setEnabled(!text.isEmpty());
    next_->setEnabled(!text.isEmpty());
  });
  connect(match_case_, &QCheckBox::toggled, this, [this] { Find(false, true); });
  connect(previous_, &QToolButton::clicked, this, &FindBar::FindPrevious);
  connect(next_, &QToolButton::clicked, this, &FindBar::FindNext);
  connect(close_, &QToolButton::clicked, this, &FindBar::Close);
  // A new document has matches of its own: the count of the last one no longer holds.
  connect(page_, &QWebEnginePage::loadStarted, this, [this] {
    ++searches_;
    status_->clear();
  });
  // The field starts empty and has sent no textChanged yet, so the buttons are switched off by
  // hand.
  previous_->setEnabled(false);
  next_->setEnabled(false);
}

void FindBar::Open() {
  show();
  text_->setFocus(Qt::ShortcutFocusReason);
  text_->selectAll();
  if (!text_->text().isEmpty()) Find(false, true);
}

void FindBar::Close() {
  // Raised first, so that an answer still on its way cannot write a count into the closed bar.
  ++searches_;
  // Read before hide(), which would make it false; closing a bar that is already hidden emits no
  // Closed.
  const bool shown = isVisible();
  hide();
  page_->findText(QString());
  status_->clear();
  if (shown) emit Closed();
}

void FindBar::FindNext() {
  Find(false, false);
}

void FindBar::FindPrevious() {
  Find(true, false);
}

// The engine goes on with the last search for the same text, from its active match; a search
// stopped first starts again from the top of the page.
void FindBar::Find(bool backward, bool restart) {
  const QString text = text_->text();
  const unsigned long long search = ++searches_;
  if (text.isEmpty()) {
    page_->findText(QString());
    status_->clear();
    return;
  }
  QWebEnginePage::FindFlags flags;
  if (match_case_->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
  if (backward) flags |= QWebEnginePage::FindBackward;
  if (restart) page_->findText(QString());
  // The answer comes later, when the bar may be gone or a newer search begun: if search 4 is
  // answered once searches_ stands at 5, the answer is ignored.
  QPointer<FindBar> bar(this);
  page_->findText(text, flags, [bar, search](const QWebEngineFindTextResult& result) {
    if (!bar || search != bar->searches_) return;
    const int matches = result.numberOfMatches();
    const int active = matches > 0 ? result.activeMatch() : 0;
    bar->status_->setText(matches == 0 ? tr("No matches")
                                       : tr("%1 of %2").arg(active).arg(matches));
    emit bar->Found(matches, active);
  });
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->modifiers() & Qt::ShiftModifier) {
        FindPrevious();
      } else {
        FindNext();
      }
      return;
    case Qt::Key_Escape:
      Close();
      return;
    default:
      // Other keys go to the base class, which leaves them unaccepted for the parent widget.
      QFrame::keyPressEvent(event);
  }
}

}  // namespace ebook
