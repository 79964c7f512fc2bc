// TBB1's About, Print and Exit buttons; the in-page print and exit commands come here too.
#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/bb2.h"
#include "viewer/qt_text.h"

namespace ebook {

void TBB1::BindPrint() {
  connect(SpeedButton[kPrintButton], &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
  connect(SpeedButton[kAboutButton], &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
  connect(SpeedButton[kExitButton], &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
}

void TBB1::SpeedButton8Click() {
  TBB2* box = BB2();
  // The box is made at start; a window without one (tests) makes its own.
  if (box == nullptr) box = new TBB2(this);
  box->Button1->setText(SpeedButton[kSearchCloseButton]->toolTip());
  box->setWindowTitle(SpeedButton[kAboutButton]->text());
  box->ClearLines();
  box->AddLine(QString());
  const DevoSettingsValues& settings = DevoSettings();
  // The title without its surrounding blanks, as start-up uses it; the others as stored.
  const Bytes title(TrimBlankAndControl(settings.title));
  for (const Bytes* value : {&title, &settings.enumber, &settings.author, &settings.web,
                             &settings.email, &settings.about}) {
    if (value->empty()) continue;
    box->AddLine(BookText(*value));
    box->AddLine(QString());
  }
  box->move(frameGeometry().center() - box->rect().center());
  box->exec();
}

void TBB1::SpeedButton7Click() {
  webbrowser1->ShowPrintPreview();
}

// Closing runs the window's closing steps, which end the program.
void TBB1::SpeedButton9Click() {
  close();
}

}  // namespace ebook
