#pragma once
// The per-user store that survives runs (the registry's place here): on Linux one settings file
// per key under $XDG_CONFIG_HOME (default ~/.config), "<key path>.conf"; on Windows the registry
// key of the same path under HKEY_CURRENT_USER\Software. Writes are atomic.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace ebook {

// A key path is "<top key>/<subkey>", such as "VORPEX eDevo/Guide{1234}".
// The stored string; nullopt when the store or the value is missing or cannot be read.
std::optional<QString> ReadUserString(const std::string& key_path, std::string_view value_name);
// Several values of one key from one reading of the store, in the order of `value_names`.
std::vector<std::optional<QString>> ReadUserStrings(const std::string& key_path,
                                                    const std::vector<std::string_view>& value_names);
// False when the store cannot be written.
bool WriteUserString(const std::string& key_path, std::string_view value_name,
                     const QString& value);

// Several values of one key in one write, so that they are stored together or not at all.
bool WriteUserStrings(const std::string& key_path,
                      const std::vector<std::pair<std::string_view, QString>>& values);

// Where a key's store lies.
QString UserStorePath(const std::string& key_path);

}  // namespace ebook
