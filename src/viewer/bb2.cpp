#include "viewer/bb2.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "viewer/licences_box.h"

namespace ebook {
namespace {

TBB2* g_about_box = nullptr;

constexpr int kClientWidth = 361;
constexpr int kClientHeight = 277;

}  // namespace

TBB2* BB2() {
  return g_about_box;
}

TBB2::TBB2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BB2"));
  setWindowTitle(QStringLiteral("About"));
  // A fixed dialog border: no resizing, no minimise or maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setModal(true);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(0, 0, kClientWidth, 2);

  aboutms = new QTextEdit(this);
  aboutms->setObjectName(QStringLiteral("aboutms"));
  aboutms->setGeometry(8, 4, 345, 233);
  aboutms->setFrameShape(QFrame::NoFrame);
  aboutms->setReadOnly(true);
  aboutms->setAcceptRichText(false);
  aboutms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  aboutms->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  aboutms->setLineWrapMode(QTextEdit::WidgetWidth);
  aboutms->setFocusPolicy(Qt::ClickFocus);
  aboutms->setTabChangesFocus(true);
  aboutms->setBackgroundRole(QPalette::Window);
  aboutms->viewport()->setAutoFillBackground(false);
  QFont font = aboutms->font();
  font.setPixelSize(13);
  aboutms->setFont(font);

  Bevel8 = new QFrame(this);
  Bevel8->setObjectName(QStringLiteral("Bevel8"));
  Bevel8->setFrameShape(QFrame::HLine);
  Bevel8->setFrameShadow(QFrame::Sunken);
  Bevel8->setGeometry(0, 240, kClientWidth, 2);

  Label1 = new QLabel(QStringLiteral("Created with Vorpex eDevo Compiler"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 250, 260, 17);
  QPalette grey = Label1->palette();
  grey.setColor(QPalette::WindowText, Qt::gray);
  Label1->setPalette(grey);
  // Drawn greyed and deaf to the mouse.
  Label1->setEnabled(false);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 268, 0, 0);

  // On the caption's row, after its words, before the button.
  LicencesLink = new QLabel(QStringLiteral("<a href=\"licences\">Licences</a>"), this);
  LicencesLink->setObjectName(QStringLiteral("LicencesLink"));
  LicencesLink->setGeometry(237, 250, 54, 17);
  LicencesLink->setTextFormat(Qt::RichText);
  LicencesLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(LicencesLink, &QLabel::linkActivated, this, [this] { ShowLicences(this); });

  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(kClientWidth - 57 - 8, 246, 57, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  if (g_about_box == nullptr) g_about_box = this;
}

TBB2::~TBB2() {
  if (g_about_box == this) g_about_box = nullptr;
}

void TBB2::ClearLines() {
  lines_.clear();
  aboutms->clear();
}

// Every line is centred, and a line longer than the box is wide wraps inside it.
void TBB2::AddLine(const QString& line) {
  lines_.append(line);
  aboutms->setPlainText(lines_.join(QLatin1Char('\n')));
  QTextOption option = aboutms->document()->defaultTextOption();
  option.setAlignment(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  aboutms->document()->setDefaultTextOption(option);
}

void TBB2::Button1Click() {
  close();
}

}  // namespace ebook
