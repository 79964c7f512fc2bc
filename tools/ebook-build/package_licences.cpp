/*
 * Collects the licence texts that belong with the files a runtime carries. AddPackageLicences
 * finds the system path each file came from, asks dpkg about all of them in one run, and looks the
 * owners up in the map that ParseDpkgOwners builds from the answer. PackagedSpellings is used both
 * for asking and for looking up, so the two sides must agree on its results. A missing owner or
 * text leads to a warning and the rest goes on.
 */
#include "ebook-build/package_licences.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include "ebook-build/program_output.h"
#include "ebook-build/runtime_gather_error.h"
#include "runtime/runtime_licences.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

// dpkg reads its database in well under a second; the bound keeps a stuck one from hanging the
// build.
constexpr std::chrono::seconds kDpkgLimit{60};

// A path that cannot be resolved is returned as given, so it can still be compared by its
// spelling.
std::string Canonical(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::map<std::string, std::string> ParseDpkgOwners(std::string_view output) {
  std::map<std::string, std::string> owners;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(start, end - start);
    start = end + 1;
    // A colon alone would not do, as the architecture has one too. In "libc6:amd64: /lib/x" the
    // match is at 11, the path starts at 13, and the package ends at the first colon, giving
    // "libc6".
    const size_t separator = line.find(": /");
    // The English wording can be relied on because AddPackageLicences runs dpkg with LC_ALL=C.
    if (separator == std::string_view::npos || line.rfind("diversion by ", 0) == 0) continue;
    std::string_view package = line.substr(0, line.find_first_of(",:"));
    const std::string path(line.substr(separator + 2));
    // Package names hold no blanks, so a sentence that happens to contain ": /" is dropped here.
    if (package.empty() || package.find(' ') != std::string_view::npos) continue;
    owners.emplace(path, std::string(package));
  }
  return owners;
}

std::vector<std::string> PackagedSpellings(const std::string& path) {
  std::vector<std::string> spellings = {path};
  for (const char* folder : {"/usr/lib/", "/usr/lib64/", "/usr/bin/", "/usr/sbin/"}) {
    const std::string_view prefix = folder;
    // "/usr/lib/x" also yields "/lib/x", and the loop below does the reverse. The closing slash in
    // each prefix keeps "/usr/libexec/x" from matching.
    if (path.rfind(prefix, 0) == 0) spellings.push_back(path.substr(4));  // without "/usr"
  }
  for (const char* folder : {"/lib/", "/lib64/", "/bin/", "/sbin/"}) {
    const std::string_view prefix = folder;
    if (path.rfind(prefix, 0) == 0) spellings.push_back("/usr" + path);
  }
  return spellings;
}

void AddPackageLicences(std::vector<RuntimeFile>& files,
                        const std::vector<std::string>& own_programs, const std::string& book,
                        Diagnostics& diagnostics, const std::string& doc_folder) {
  std::set<std::string> own;
  // Resolved on both sides, so a program reached through a link is still recognised as the
  // project's own.
  for (const std::string& program : own_programs) own.insert(Canonical(program));

  // Every file copied or made from one of this system's, by the path it came from.
  std::vector<std::pair<const RuntimeFile*, std::string>> from_system;
  std::vector<std::string> asked;
  std::set<std::string> asked_once;
  for (const RuntimeFile& file : files) {
    const std::string& origin = file.origin.empty() ? file.source : file.origin;
    if (origin.empty() || own.count(Canonical(origin)) != 0) continue;
    // These pointers lead into `files`, which must not grow until the loop over from_system is
    // done; push_back could move its elements.
    from_system.emplace_back(&file, origin);
    for (const std::string& spelling : PackagedSpellings(origin))
      if (asked_once.insert(spelling).second) asked.push_back(spelling);
  }

  std::map<std::string, std::string> owners;
  // With no paths to ask about, dpkg is not run at all.
  if (!asked.empty()) {
    std::vector<std::string> command = {"dpkg", "-S"};
    command.insert(command.end(), asked.begin(), asked.end());
    try {
      // Exit status 1 says only that some path has no owner: those are warned about below.
      owners = ParseDpkgOwners(RunProgram(command, {{}, {"LC_ALL=C"}}, kDpkgLimit).out);
    } catch (const RuntimeGatherError& error) {
      diagnostics.warning(book, std::string("cannot ask dpkg which packages own the runtime's "
                                            "files, so the book carries no licence texts of its "
                                            "libraries: ") +
                                    error.what());
      // Emptying the list leaves the one warning above instead of a further one for each file; the
      // project's own licence is still added.
      from_system.clear();
    }
  }

  // Many files may share a package; the set gives each package one licence text and one warning at
  // most.
  std::set<std::string> packages;
  for (const auto& [file, origin] : from_system) {
    std::string package;
    for (const std::string& spelling : PackagedSpellings(origin)) {
      const auto found = owners.find(spelling);
      if (found != owners.end()) {
        package = found->second;
        break;
      }
    }
    if (package.empty()) {
      diagnostics.warning(book, 0,
                          "no package of this system owns " + origin + " (carried as " +
                              file->name + "), so the book carries no licence text for it",
                          "unowned runtime file");
      continue;
    }
    packages.insert(package);
  }

  // Gathered apart from `files` and moved over at the end, once no pointer into that list is in
  // use.
  std::vector<RuntimeFile> licences;
  licences.push_back({LicenceFileNameOf(kProjectPackage), "", ProjectCopyrightFile(), false, ""});
  for (const std::string& package : packages) {
    if (package == kProjectPackage) continue;  // the project's own licence is carried already
    const std::string copyright = doc_folder + "/" + package + "/copyright";
    if (!IsRegularFile(copyright)) {
      diagnostics.warning(book, "the package " + package +
                                    " owns files of the runtime but has no copyright file at " +
                                    copyright);
      continue;
    }
    // Resolved because a package's folder under the doc folder may be a link to that of another
    // package.
    licences.push_back({LicenceFileNameOf(package), Canonical(copyright), "", false, ""});
  }
  for (RuntimeFile& licence : licences) {
    CheckRuntimeName(licence.name);
    files.push_back(std::move(licence));
  }
  // The licences were appended at the end, so the whole list is sorted again by name.
  std::sort(files.begin(), files.end(),
            [](const RuntimeFile& a, const RuntimeFile& b) { return a.name < b.name; });
}

}  // namespace ebook
