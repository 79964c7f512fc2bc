#include "file_helpers.h"

#include "errors.h"
#include "os/os_files.h"

namespace ebook {

void WriteStringToFile(std::string_view bytes, const std::string& path) {
  if (bytes.empty()) return;
  const std::string target =
      (!path.empty() && path.front() == '/') ? path : BookFileFolder() + "/" + path;
  if (!WriteWholeFile(target, bytes)) throw EFCreateError(path);
}

void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list,
                 bool keep_empty) {
  list.clear();
  if (separator.empty()) {
    if (!text.empty()) list.emplace_back(text);
    return;
  }
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    if (at > 0 || keep_empty) list.emplace_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  if (!text.empty()) list.emplace_back(text);
}

std::string ToSlashes(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

void MakeRecordFolders(std::string_view name, const std::string& folder) {
  const std::string path = ToSlashes(name);
  const size_t last = path.rfind('/');
  if (last == std::string::npos) return;
  std::vector<std::string> pieces;
  SplitString(std::string_view(path).substr(0, last + 1), "/", pieces, true);
  std::string built = folder;
  if (!built.empty() && built.back() == '/') built.pop_back();
  for (const std::string& piece : pieces) {
    built += '/';
    built += piece;
    if (!IsFolder(built)) CreateFolder(built, false);
  }
}

}  // namespace ebook
