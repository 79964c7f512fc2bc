#pragma once
// Book bytes as text on screen, and screen text back to bytes.

#include <string_view>

#include <QByteArray>
#include <QString>

#include "units/byte_text.h"
#include "viewer/rules/book_text.h"

namespace ebook {

inline QString BookText(std::string_view bytes) {
  return QString::fromStdU16String(DecodeBookText(bytes));
}

// Text of the reader and addresses of the browser are kept as UTF-8.
inline Bytes TextBytes(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
}

inline QByteArray ToQByteArray(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace ebook
