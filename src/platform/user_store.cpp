#include "platform/user_store.h"

#include <memory>

#include <QSettings>
#include <QStandardPaths>

namespace ebook {
namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Opened anew at every use, so that a changed XDG_CONFIG_HOME counts.
std::unique_ptr<QSettings> OpenStore(const std::string& key_path) {
#ifdef Q_OS_WIN
  const size_t slash = key_path.find('/');
  const std::string top = key_path.substr(0, slash);
  const std::string sub = slash == std::string::npos ? std::string() : key_path.substr(slash + 1);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, Text(top),
                                     Text(sub));
#else
  return std::make_unique<QSettings>(UserStorePath(key_path), QSettings::IniFormat);
#endif
}

}  // namespace

QString UserStorePath(const std::string& key_path) {
#ifdef Q_OS_WIN
  return QStringLiteral("HKEY_CURRENT_USER\\Software\\") +
         Text(key_path).replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + Text(key_path) + QStringLiteral(".conf");
#endif
}

std::vector<std::optional<QString>> ReadUserStrings(const std::string& key_path,
                                                    const std::vector<std::string_view>& value_names) {
  std::vector<std::optional<QString>> values(value_names.size());
  std::unique_ptr<QSettings> store = OpenStore(key_path);
  if (store->status() != QSettings::NoError) return values;
  for (size_t i = 0; i < value_names.size(); ++i) {
    const QVariant value = store->value(Text(value_names[i]));
    if (value.isValid()) values[i] = value.toString();
  }
  return values;
}

std::optional<QString> ReadUserString(const std::string& key_path, std::string_view value_name) {
  return ReadUserStrings(key_path, {value_name}).front();
}

bool WriteUserString(const std::string& key_path, std::string_view value_name,
                     const QString& value) {
  return WriteUserStrings(key_path, {{value_name, value}});
}

bool WriteUserStrings(const std::string& key_path,
                      const std::vector<std::pair<std::string_view, QString>>& values) {
  std::unique_ptr<QSettings> store = OpenStore(key_path);
  if (store->status() != QSettings::NoError) return false;
  for (const auto& [name, value] : values) store->setValue(Text(name), value);
  store->sync();
  return store->status() == QSettings::NoError;
}

}  // namespace ebook
