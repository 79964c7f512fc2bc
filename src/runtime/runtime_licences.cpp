#include "runtime/runtime_licences.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "os/ascii_case.h"
#include "os/os_files.h"

namespace ebook {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Whether `line` begins with `prefix`, its letters in any case.
bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(line[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

bool StartsWithField(std::string_view line, std::string_view field) {
  return line.size() > field.size() && line[field.size()] == ':' && StartsWithNoCase(line, field);
}

// The line that opens a machine-readable copyright file: "Format:", or the "Format-…:" field of
// that format's drafts.
bool NamesTheFormat(std::string_view line) {
  const size_t colon = line.find(':');
  return StartsWithField(line, "Format") ||
         (colon != std::string_view::npos && colon > 7 && StartsWithNoCase(line, "Format-"));
}

// "MPL-1.1 or GPL-2 or LGPL-2.1, and BSD-3-clause" -> its licences one by one.
std::vector<std::string> LicencesOfExpression(std::string_view expression) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= expression.size();) {
    size_t end = expression.find(',', start);
    if (end == std::string_view::npos) end = expression.size();
    std::string_view part = Trimmed(expression.substr(start, end - start));
    for (const std::string_view word : {std::string_view("and "), std::string_view("or ")})
      if (part.substr(0, word.size()) == word) part = Trimmed(part.substr(word.size()));
    while (!part.empty()) {
      size_t cut = std::string_view::npos, length = 0;
      for (const std::string_view word : {std::string_view(" or "), std::string_view(" and ")}) {
        const size_t found = part.find(word);
        if (found < cut) cut = found, length = word.size();
      }
      const std::string_view name = Trimmed(part.substr(0, cut));
      if (!name.empty()) names.emplace_back(name);
      part = cut == std::string_view::npos ? std::string_view() : part.substr(cut + length);
    }
    start = end + 1;
  }
  return names;
}

}  // namespace

std::string LicenceNames(std::string_view copyright) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < copyright.size();) {
    size_t end = copyright.find('\n', start);
    if (end == std::string_view::npos) end = copyright.size();
    lines.push_back(copyright.substr(start, end - start));
    start = end + 1;
  }
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](std::string_view line) { return !Trimmed(line).empty(); });
  const bool machine_readable = first != lines.end() && NamesTheFormat(*first);
  std::vector<std::string> names;
  if (machine_readable) {
    for (const std::string_view line : lines) {
      if (!StartsWithField(line, "License")) continue;
      for (std::string& name : LicencesOfExpression(line.substr(sizeof "License")))
        if (std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(std::move(name));
    }
  }
  if (names.empty()) return "see copyright";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::optional<std::string> LicencePackageOf(std::string_view runtime_name) {
  const std::string_view folder = kLicencesFolder;
  const std::string_view file = kLicenceFileName;
  if (runtime_name.size() <= folder.size() + file.size() + 2 ||
      runtime_name.substr(0, folder.size()) != folder || runtime_name[folder.size()] != '/' ||
      runtime_name.substr(runtime_name.size() - file.size()) != file ||
      runtime_name[runtime_name.size() - file.size() - 1] != '/')
    return std::nullopt;
  const std::string_view package =
      runtime_name.substr(folder.size() + 1, runtime_name.size() - folder.size() - file.size() - 2);
  if (package.empty() || package.find('/') != std::string_view::npos) return std::nullopt;
  return std::string(package);
}

std::string LicenceFileNameOf(const std::string& package) {
  return std::string(kLicencesFolder) + "/" + package + "/" + kLicenceFileName;
}

std::string ProjectCopyrightFile() {
  std::string text =
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: ebook\n"
      "Comment: The viewer and the launcher of this book.\n"
      "\n"
      "Files: *\n";
  const std::string_view licence = ProjectLicenceText();
  const size_t copyright = licence.find("Copyright (c) ");
  if (copyright != std::string_view::npos) {
    const size_t end = licence.find('\n', copyright);
    text +=
        "Copyright: " + std::string(licence.substr(copyright + 14, end - copyright - 14)) + "\n";
  }
  text += "License: MIT\n";
  for (size_t start = 0; start < licence.size();) {
    size_t end = licence.find('\n', start);
    if (end == std::string_view::npos) end = licence.size();
    const std::string_view line = licence.substr(start, end - start);
    text += Trimmed(line).empty() ? std::string(" .") : " " + std::string(line);
    text += '\n';
    start = end + 1;
  }
  return text;
}

std::string LicencesReport(const std::string& program_folder) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(program_folder) / kLicencesFolder;
  std::vector<std::string> packages;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (fs::is_regular_file(entry->path() / kLicenceFileName, error))
      packages.push_back(entry->path().filename().string());
  }
  std::sort(packages.begin(), packages.end());
  if (packages.empty()) {
    return std::string(kProjectPackage) +
           ": MIT\n"
           "The libraries this viewer runs on (Qt, Qt WebEngine and the rest) are this system's "
           "own, under their own licences (/usr/share/doc/<package>/copyright).\n\n" +
           std::string(ProjectLicenceText());
  }
  std::vector<std::string> texts;
  std::string report;
  for (const std::string& package : packages) {
    std::string text;
    if (!ReadWholeFile((folder / package / kLicenceFileName).string(), text))
      text = "(this copyright file cannot be read)\n";
    report += package + ": " + LicenceNames(text) + "\n";
    texts.push_back(std::move(text));
  }
  for (size_t i = 0; i < packages.size(); ++i) {
    report += "\n==== " + packages[i] + " ====\n" + texts[i];
    if (!texts[i].empty() && texts[i].back() != '\n') report += '\n';
  }
  return report;
}

}  // namespace ebook
