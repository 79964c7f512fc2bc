#include "viewer/built_in_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "viewer/rules/toolbar_buttons.h"

namespace ebook {
namespace {

const QColor kCover(70, 110, 180);
const QColor kCoverEdge(40, 60, 110);
const QColor kPaper(250, 250, 245);
const QColor kInk(90, 90, 90);

QPixmap Canvas(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  return picture;
}

// A printer: paper coming out of a grey body.
QPixmap PrinterPicture() {
  QPixmap picture = Canvas(16);
  QPainter painter(&picture);
  painter.setPen(kInk);
  painter.setBrush(kPaper);
  painter.drawRect(4, 1, 7, 5);
  painter.setBrush(QColor(170, 170, 175));
  painter.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
  painter.setBrush(kPaper);
  painter.drawRect(4, 9, 7, 5);
  painter.setPen(QColor(80, 170, 80));
  painter.drawPoint(12, 7);
  return picture;
}

// A contents list: a column of entries, the nested ones indented.
QPixmap ContentsPicture() {
  QPixmap picture = Canvas(16);
  QPainter painter(&picture);
  painter.setPen(kCoverEdge);
  painter.setBrush(kPaper);
  painter.drawRect(1, 0, 13, 15);
  const int rows[] = {3, 6, 9, 12};
  const int indents[] = {3, 5, 5, 3};
  for (int i = 0; i < 4; ++i) {
    painter.fillRect(indents[i], rows[i], 2, 2, kCover);
    painter.fillRect(indents[i] + 3, rows[i], 11 - indents[i] - 1, 1, kInk);
  }
  return picture;
}

QPixmap ClosedBook() {
  QPixmap picture = Canvas(16);
  QPainter painter(&picture);
  painter.setPen(kCoverEdge);
  painter.setBrush(kCover);
  painter.drawRect(3, 1, 10, 13);
  painter.fillRect(11, 2, 2, 12, kPaper);
  painter.fillRect(5, 4, 5, 1, Qt::white);
  return picture;
}

QPixmap OpenBook() {
  QPixmap picture = Canvas(16);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kCoverEdge, 1));
  painter.setBrush(kPaper);
  QPainterPath left;
  left.moveTo(8, 4);
  left.quadTo(4.5, 2, 0.5, 3);
  left.lineTo(0.5, 13);
  left.quadTo(4.5, 12, 8, 14);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(8, 4);
  right.quadTo(11.5, 2, 15.5, 3);
  right.lineTo(15.5, 13);
  right.quadTo(11.5, 12, 8, 14);
  right.closeSubpath();
  painter.drawPath(left);
  painter.drawPath(right);
  painter.setPen(QPen(kCover, 1));
  for (int y : {6, 8, 10}) {
    painter.drawLine(QPointF(2.5, y), QPointF(6, y + 0.5));
    painter.drawLine(QPointF(10, y + 0.5), QPointF(13.5, y));
  }
  return picture;
}

QPixmap Page() {
  QPixmap picture = Canvas(16);
  QPainter painter(&picture);
  painter.setPen(kInk);
  painter.setBrush(kPaper);
  const QPoint outline[] = {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}};
  painter.drawPolygon(outline, 5);
  painter.drawLine(10, 1, 10, 4);
  painter.drawLine(10, 4, 13, 4);
  painter.setPen(kCover);
  for (int y : {6, 8, 10, 12}) painter.drawLine(5, y, 11, y);
  return picture;
}

}  // namespace

QIcon BuiltInButtonPicture(int number) {
  QStyle* style = QApplication::style();
  switch (number) {
    case kBackButton:
      return style->standardIcon(QStyle::SP_ArrowBack);
    case kNextButton:
      return style->standardIcon(QStyle::SP_ArrowForward);
    case kReloadButton:
      return style->standardIcon(QStyle::SP_BrowserReload);
    case kHomeButton:
      return style->standardIcon(QStyle::SP_DirHomeIcon);
    case kStopButton:
      return style->standardIcon(QStyle::SP_BrowserStop);
    case kSearchButton:
      return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case kPrintButton:
      return QIcon(PrinterPicture());
    case kAboutButton:
      return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case kExitButton:
      return style->standardIcon(QStyle::SP_DialogCloseButton);
    default:
      return QIcon(ContentsPicture());
  }
}

QPixmap BuiltInLogo() {
  QPixmap picture = Canvas(32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kCoverEdge, 2));
  painter.setBrush(kCover);
  painter.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(22, 5, 4, 22));
  painter.setPen(QPen(Qt::white, 2));
  painter.drawLine(QPointF(10, 10), QPointF(19, 10));
  return picture;
}

std::array<QIcon, 3> TocPictures() {
  return {QIcon(ClosedBook()), QIcon(OpenBook()), QIcon(Page())};
}

}  // namespace ebook
