#pragma once
// Find in the page on screen, as browsers have it: a bar at the browser control's lower edge, never
// over the page, with the text, previous and next, match case, and which match of how many is
// marked. The engine marks every match and scrolls the active one into view.

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEnginePage;

namespace ebook {

class FindBar : public QFrame {
  Q_OBJECT

 public:
  FindBar(QWebEnginePage* page, QWidget* parent);

  // Shows the bar with its text selected, ready for typing; the matches of the text it holds are
  // counted again.
  void Open();
  // Hides the bar and takes the marks off the page.
  void Close();
  // The next or the previous match of the field's text.
  void FindNext();
  void FindPrevious();

  QLineEdit* text_field() const { return text_; }
  QCheckBox* match_case() const { return match_case_; }
  QToolButton* previous_button() const { return previous_; }
  QToolButton* next_button() const { return next_; }
  // "2 of 5", "No matches", or nothing while the field is empty.
  QLabel* status() const { return status_; }

 signals:
  // After every search the engine answered: how many matches the page holds (0 for none) and
  // which of them is marked as the active one (from 1; 0 for none).
  void Found(int matches, int active);
  // After the bar was closed by the reader or by Close.
  void Closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Find(bool backward, bool restart);

  QWebEnginePage* page_;
  QLineEdit* text_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QCheckBox* match_case_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* close_ = nullptr;
  // Answers to searches before the latest one are stale.
  unsigned long long searches_ = 0;
};

}  // namespace ebook
