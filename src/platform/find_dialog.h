#pragma once
// The browser's find dialog for the page on screen: a small window beside the page that finds the
// text forward or backward, with or without regard to letter case, and says when it is not there.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWebEnginePage;

namespace ebook {

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(QWebEnginePage* page, QWidget* parent);

  // Shows the dialog (or brings it to the front) with the text field ready for typing.
  void Open();
  // Finds the next occurrence of the field's text in the chosen direction.
  void FindNext();

  QLineEdit* text_field() const { return text_; }
  QCheckBox* match_case() const { return match_case_; }
  QRadioButton* upward() const { return up_; }
  // "" after a hit, a short note when nothing was found.
  QLabel* status() const { return status_; }

 signals:
  // After every search the engine answered: how many matches the page holds (0 for none).
  void Found(int matches);

 protected:
  void done(int result) override;

 private:
  QWebEnginePage* page_;
  QLineEdit* text_ = nullptr;
  QCheckBox* match_case_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
  QPushButton* find_next_ = nullptr;
  QLabel* status_ = nullptr;
  bool searching_ = false;  // the page's answers belong to this dialog
  QString last_text_;
  unsigned last_flags_ = 0;
};

}  // namespace ebook
