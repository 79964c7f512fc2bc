#pragma once
// The About box TBB2: made once at start and shown again each time the reader asks for it. The
// main window fills in its text and captions before every showing.

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace ebook {

class TBB2 : public QDialog {
 public:
  explicit TBB2(QWidget* parent = nullptr);
  ~TBB2() override;

  // Controls, by their form names.
  QTextEdit* aboutms = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel8 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* LicencesLink = nullptr;  // shows the licences of the viewer and what it runs on
  QPushButton* Button1 = nullptr;

  // The text's lines, as they were added.
  void ClearLines();
  void AddLine(const QString& line);
  QStringList Lines() const { return lines_; }

  void Button1Click();

 private:
  QStringList lines_;
};

// The About box made at start; nullptr while there is none.
TBB2* BB2();

}  // namespace ebook
