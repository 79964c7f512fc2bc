#pragma once
// The type a page or resource of the book is served with, as the desktop would give it to the file
// the builder read: by its name, and by its content where the name says nothing.

#include <QByteArray>
#include <QString>

namespace ebook {

// `name` is the record's name (its path, without query or anchor). The desktop's MIME database
// decides; a name it does not know is judged by the content. Pages of server-side includes
// (".shtml", ".shtm"), which the database does not list, are HTML, as every browser takes them.
QByteArray PageContentType(const QString& name, const QByteArray& content);

}  // namespace ebook
