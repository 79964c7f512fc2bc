/*
 * Picks a served page's MIME type from its name, then its content.
 */
#include "engine/page_content_type.h"

#include <QMimeDatabase>

namespace ebook {

QByteArray PageContentType(const QString& name, const QByteArray& content) {
  if (name.endsWith(QLatin1String(".shtml"), Qt::CaseInsensitive) ||
      name.endsWith(QLatin1String(".shtm"), Qt::CaseInsensitive))
    return "text/html";
  // Created on the first call that gets here, then reused.
  static const QMimeDatabase database;
  return database.mimeTypeForFileNameAndData(name, content).name().toUtf8();
}

}  // namespace ebook
