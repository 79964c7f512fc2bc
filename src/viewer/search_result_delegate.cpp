#include "viewer/search_result_delegate.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace ebook {
namespace {

// Room kept under the second line.
constexpr int kBottomPadding = 2;

QColor Blend(const QColor& a, const QColor& b, double share_of_a) {
  return QColor::fromRgbF(
      static_cast<float>(a.redF() * share_of_a + b.redF() * (1 - share_of_a)),
      static_cast<float>(a.greenF() * share_of_a + b.greenF() * (1 - share_of_a)),
      static_cast<float>(a.blueF() * share_of_a + b.blueF() * (1 - share_of_a)));
}

}  // namespace

QFont SearchResultDelegate::SnippetFont(const QFont& caption_font) {
  QFont font = caption_font;
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 0.9);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, font.pixelSize() * 9 / 10));
  }
  return font;
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (index.data(kSnippetRole).toString().isEmpty()) return size;
  size.rheight() += QFontMetrics(SnippetFont(option.font)).height() + kBottomPadding;
  return size;
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QString snippet = index.data(kSnippetRole).toString();
  const QString note = index.data(kCaptionNoteRole).toString();
  if (snippet.isEmpty() && note.isEmpty()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The row as the style draws it (selection, focus), with the caption on its first line.
  QStyleOptionViewItem row = option;
  initStyleOption(&row, index);
  row.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &row, widget) + 1;
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget)
                         .adjusted(margin, 0, -margin, 0);
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  const QColor grey = selected ? option.palette.color(group, QPalette::HighlightedText)
                               : Blend(option.palette.color(group, QPalette::Text),
                                       option.palette.color(group, QPalette::Base), 0.55);
  QString note_shown;
  QRect note_line;
  if (!note.isEmpty()) {
    // The caption keeps at least half the row; the note takes what is left of it.
    const QFontMetrics caption_metrics(row.font);
    const int gap = caption_metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    const int note_width = caption_metrics.horizontalAdvance(note);
    const int caption_width = caption_metrics.horizontalAdvance(row.text);
    const int caption_room = std::max(text.width() - gap - note_width, text.width() / 2);
    if (caption_width > caption_room)
      row.text = caption_metrics.elidedText(row.text, Qt::ElideRight, caption_room);
    const int caption_end = text.left() + std::min(caption_width, caption_room) + gap;
    note_line =
        QRect(caption_end, text.top(), text.right() - caption_end + 1, caption_metrics.height());
    note_shown = caption_metrics.elidedText(note, Qt::ElideMiddle, note_line.width());
  }
  style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
  if (!note_shown.isEmpty() && note_line.width() > 0) {
    painter->save();
    painter->setPen(grey);
    painter->setFont(row.font);
    painter->drawText(note_line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, note_shown);
    painter->restore();
  }
  if (snippet.isEmpty()) return;

  const QFont font = SnippetFont(row.font);
  const QFontMetrics metrics(font);
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics bold_metrics(bold);
  QRect line(text.left(), option.rect.bottom() - kBottomPadding - metrics.height() + 1,
             text.width(), metrics.height());

  const QColor colour = selected ? option.palette.color(group, QPalette::HighlightedText)
                                 : Blend(option.palette.color(group, QPalette::Text),
                                         option.palette.color(group, QPalette::Base), 0.7);

  const qsizetype begin =
      std::clamp<qsizetype>(index.data(kSnippetHitBeginRole).toInt(), 0, snippet.size());
  const qsizetype length =
      std::clamp<qsizetype>(index.data(kSnippetHitLengthRole).toInt(), 0, snippet.size() - begin);
  // Before the hit, the hit in bold, after it; what the row has no room for ends in "…".
  const struct {
    QString text;
    bool bold;
  } parts[] = {{snippet.left(begin), false},
               {snippet.mid(begin, length), true},
               {snippet.mid(begin + length), false}};
  painter->save();
  painter->setPen(colour);
  if (index.data(kSnippetInMarkupRole).toBool()) {
    // The note first, in italics: the line that follows is source, not text a reader sees.
    QFont italic = font;
    italic.setItalic(true);
    const QFontMetrics italic_metrics(italic);
    painter->setFont(italic);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      italic_metrics.elidedText(kInMarkupNote, Qt::ElideRight, line.width()));
    line.setLeft(line.left() + italic_metrics.horizontalAdvance(kInMarkupNote));
  }
  for (const auto& part : parts) {
    if (part.text.isEmpty() || line.width() <= 0) continue;
    const QFontMetrics& part_metrics = part.bold ? bold_metrics : metrics;
    painter->setFont(part.bold ? bold : font);
    const int width = part_metrics.horizontalAdvance(part.text);
    const QString shown = width <= line.width()
                              ? part.text
                              : part_metrics.elidedText(part.text, Qt::ElideRight, line.width());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (width > line.width()) break;
    line.setLeft(line.left() + width);
  }
  painter->restore();
}

}  // namespace ebook
