// TBB1's controls as the form designs them, and the toolbar's make-up.
#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/built_in_pictures.h"
#include "viewer/form_creation.h"
#include "viewer/rules/toolbar_layout.h"

namespace ebook {
namespace {

// The strip keeps its logo at its right end, the full height of the strip.
class ToolbarStrip : public QFrame {
 public:
  using QFrame::QFrame;
  // Stays null until BuildToolbar has made Image1, so resizeEvent has to test it: the strip may be
  // resized before that.
  QLabel* logo = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // The logo keeps its own width and takes the strip's height: on a strip 800 wide and 50 high,
    // a logo 48 wide lies at x = 752. It moves only when the strip is resized.
    if (logo) logo->setGeometry(width() - logo->width(), 0, logo->width(), height());
  }
};

// Indexed by the SpeedButton number, so entry 0 is a filler and "Content" is number 12.
constexpr const char* kDesignedCaptions[13] = {"",     "Back",   "Next",   "Reload", "Home",
                                               "Stop", "Search", "Print",  "About",  "Exit",
                                               "X",    "X",      "Content"};

// `number` indexes the captions unchecked and must lie in 0 to 12. The parent owns the button and
// deletes it.
QToolButton* MakeSpeedButton(int number, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("SpeedButton%1").arg(number));
  button->setText(QString::fromLatin1(kDesignedCaptions[number]));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TBB1::TBB1(const TeProtocolFactory& factory, std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent),
      factory_(factory),
      arguments_(std::move(arguments)),
      session_(std::make_unique<InternetSession>()) {
  setObjectName(QStringLiteral("BB1"));
  setWindowTitle(QStringLiteral("eDevo"));
  BuildControls();
  // Runs only after BuildControls, so FormCreate finds every control and binding in place; until
  // it returns, creation_completed_ is still false.
  creation_completed_ = RunCreationEvent([this] { FormCreate(); });
}

TBB1::~TBB1() {
  // Runs while the members and the child controls still exist; they are destroyed only after this
  // body.
  FormDestroy();
}

// The order matters: the side pane and the browser need Splitter1 as parent, and the bindings at
// the end need the controls they attach to.
void TBB1::BuildControls() {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  BuildToolbar();
  layout_->addWidget(Panel1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  BuildSidePane();
  Splitter1->addWidget(Panel2);
  webbrowser1 = new TEmbeddedWB(*session_, Splitter1);
  webbrowser1->setObjectName(QStringLiteral("webbrowser1"));
  Splitter1->addWidget(webbrowser1);
  // Index 0 is Panel2 and 1 the browser, by the order they were added: when the window widens, the
  // browser takes the extra width and the pane keeps its own.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  ShowSplitter(false);
  layout_->addWidget(Splitter1, 1);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Memo1 is in no layout; left visible, it would lie over the window's top left corner.
  Memo1->hide();

  ImagesVST2 = TocPictures();

  Timer1 = new VclTimer(this);
  Timer1->OnTimer = [this] { Timer1Timer(); };

  connect(webbrowser1, &TEmbeddedWB::DocumentComplete, this,
          [this] { webbrowser1DocumentComplete(); });
  connect(webbrowser1, &TEmbeddedWB::CommandStateChange, this,
          [this](int command, bool enable) { webbrowser1CommandStateChange(command, enable); });
  // The selection, not the current item: a tree that gets the focus makes its first item current
  // without selecting it, and that must open nothing.
  connect(TOCtree, &QTreeWidget::itemSelectionChanged, this, [this] { TOCtreeChange(); });
  // Toolbar, navigation and table of contents.
  BindToolbar();
  BindNavigation();
  BindToc();
  // Search, command links, About box, printing and exit.
  BindSearch();
  BindCommands();
  BindPrint();
  BindKeys();
}

void TBB1::BuildToolbar() {
  auto* strip = new ToolbarStrip(this);
  Panel1 = strip;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);
  Panel1->setFixedHeight(50);
  // kTocCloseButton is not in this list, because BuildSidePane makes it inside TocPanel.
  for (int number : {kBackButton, kNextButton, kReloadButton, kHomeButton, kStopButton,
                     kSearchButton, kPrintButton, kAboutButton, kExitButton, kContentButton}) {
    QToolButton* button = MakeSpeedButton(number, Panel1);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(BuiltInButtonPicture(number));
    button->setIconSize(QSize(16, 16));
    // All these buttons start hidden on the same spot, so the strip shows none until they are
    // placed and shown.
    button->move(0, 1);
    button->hide();
    SpeedButton[number] = button;
  }
  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(BuiltInLogo());
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->resize(48, 50);
  strip->logo = Image1;
}

void TBB1::BuildSidePane() {
  Panel2 = new QFrame(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::NoFrame);
  // As Splitter1 does not let its children collapse, the reader cannot drag the shown pane
  // narrower than this.
  Panel2->setMinimumWidth(163);
  Panel2->resize(240, Panel2->height());
  auto* pane = new QVBoxLayout(Panel2);
  pane->setContentsMargins(2, 2, 2, 2);

  TocPanel = new QFrame(Panel2);
  TocPanel->setObjectName(QStringLiteral("TocPanel"));
  auto* toc = new QVBoxLayout(TocPanel);
  toc->setContentsMargins(0, 0, 0, 0);
  auto* toc_head = new QHBoxLayout();
  TocLabel = new QLabel(QStringLiteral("Table of Contents"), TocPanel);
  TocLabel->setObjectName(QStringLiteral("TocLabel"));
  QFont bold = TocLabel->font();
  bold.setBold(true);
  TocLabel->setFont(bold);
  SpeedButton[kTocCloseButton] = MakeSpeedButton(kTocCloseButton, TocPanel);
  SpeedButton[kTocCloseButton]->setToolTip(QStringLiteral("Close"));
  // The stretch of 1 gives the heading all spare width, which keeps the close button at the right
  // edge.
  toc_head->addWidget(TocLabel, 1);
  toc_head->addWidget(SpeedButton[kTocCloseButton]);
  toc->addLayout(toc_head);
  auto* toc_bevel = new QFrame(TocPanel);
  toc_bevel->setFrameShape(QFrame::HLine);
  toc->addWidget(toc_bevel);
  TOCtree = new TTreeViewEx(TocPanel);
  TOCtree->setObjectName(QStringLiteral("TOCtree"));
  toc->addWidget(TOCtree, 1);

  // Search: the search panel's controls.
  BuildSearchPanel();

  // Both panels share one layout, where a hidden widget takes no room, so whichever is shown alone
  // fills the pane.
  pane->addWidget(TocPanel);
  pane->addWidget(SearchPanel);
  TocPanel->hide();
  SearchPanel->hide();
  Panel2->hide();
}

void TBB1::ShowAsDesigned() {
  // Minimised is tested first and wins if both flags are set; with neither, the window opens at
  // its normal size.
  if (initial_state_ & Qt::WindowMinimized) {
    showMinimized();
  } else if (initial_state_ & Qt::WindowMaximized) {
    showMaximized();
  } else {
    show();
  }
}

}  // namespace ebook
