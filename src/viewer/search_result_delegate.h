#pragma once
// A result of the search of all pages drawn on two lines: its caption (with, for a caption that
// other results share, its page's folder in grey), and under it a line of the page's text with
// the searched text in bold.

#include <QStyledItemDelegate>

namespace ebook {

// The item's data that the second line comes from: the snippet's text (a QString), and where the
// searched text stands in it (ints; a length of 0 marks nothing).
inline constexpr int kSnippetRole = Qt::UserRole + 1;
inline constexpr int kSnippetHitBeginRole = Qt::UserRole + 2;
inline constexpr int kSnippetHitLengthRole = Qt::UserRole + 3;
// The note beside the caption (a QString), empty for none.
inline constexpr int kCaptionNoteRole = Qt::UserRole + 4;
// Whether the page matched in its markup only (a bool): the second line is cut from its source,
// after a note that says so.
inline constexpr int kSnippetInMarkupRole = Qt::UserRole + 5;

class SearchResultDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The font of the second line: a little smaller than the caption's.
  static QFont SnippetFont(const QFont& caption_font);

  // What stands before the second line of a page that matched in its markup only.
  static inline const QString kInMarkupNote = QStringLiteral("In the markup only: ");
};

}  // namespace ebook
