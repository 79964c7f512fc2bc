#pragma once
// Stands in for the shell's "open": a document, folder or web address goes to the system's opener;
// an executable file is started on its own. Nothing is reported when the target cannot be opened.

#include <string>
#include <vector>

namespace ebook {

// `target` is UTF-8: an address with a scheme ("https://...", "mailto:...") or a local path.
// Empty targets do nothing.
void OpenWithShell(const std::string& target);

// Tests: while a list is given, targets are appended to it instead of being opened.
void RecordShellOpens(std::vector<std::string>* record);

}  // namespace ebook
