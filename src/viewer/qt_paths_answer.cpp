#include "viewer/qt_paths_answer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QLibraryInfo>
#include <QStandardPaths>
#include <QString>

#include "runtime/qt_paths_query.h"

namespace ebook {

namespace {

void PrintPath(const char* key, QLibraryInfo::LibraryPath path) {
  const QByteArray folder = QLibraryInfo::path(path).toLocal8Bit();
  std::printf("%s=%s\n", key, folder.constData());
}

}  // namespace

bool AnswerQtPathsQuery() {
  const char* value = std::getenv(kQtPathsVariable);
  if (value == nullptr || std::strcmp(value, "1") != 0) return false;
  // Asked before QApplication exists, QLibraryInfo gives the Qt the viewer was linked against,
  // not one a qt.conf beside it points to.
  PrintPath(kQtPathsPlugins, QLibraryInfo::PluginsPath);
  PrintPath(kQtPathsLibexec, QLibraryInfo::LibraryExecutablesPath);
  PrintPath(kQtPathsData, QLibraryInfo::DataPath);
  PrintPath(kQtPathsTranslations, QLibraryInfo::TranslationsPath);
  const QByteArray mime_cache =
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/mime.cache").toLocal8Bit();
  std::printf("%s=%s\n", kQtPathsMimeCache, mime_cache.constData());
  std::fflush(stdout);
  return true;
}

}  // namespace ebook
