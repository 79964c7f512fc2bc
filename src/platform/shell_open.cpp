#include "platform/shell_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "os/processes.h"

namespace ebook {

namespace {

std::vector<std::string>* g_record = nullptr;

// "scheme:" with a scheme of two or more letters, so that a drive letter is not taken for one.
bool HasScheme(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!allowed) return false;
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

void RecordShellOpens(std::vector<std::string>* record) {
  g_record = record;
}

void OpenWithShell(const std::string& target) {
  if (target.empty()) return;
  if (g_record != nullptr) {
    g_record->push_back(target);
    return;
  }
  if (HasScheme(target)) {
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(target)));
  } else if (IsExecutableFile(target)) {
    StartDetached(target, {});
  } else {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(target))));
  }
}

}  // namespace ebook
