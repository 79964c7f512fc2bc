#include "ebook-build/runtime_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <system_error>

#include "ebook-build/desktop_libraries.h"
#include "ebook-build/ldd_lines.h"
#include "ebook-build/program_output.h"
#include "os/file_mapping.h"
#include "runtime/elf_versions.h"
#include "runtime/host_libraries.h"
#include "runtime/newer_desktop_libraries.h"
#include "runtime/own_c_library.h"
#include "runtime/parallel_tasks.h"
#include "runtime/program_interpreter.h"
#include "runtime/qt_paths_query.h"
#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

// ldd and the viewer's answer take milliseconds; the bound only keeps a stuck program from
// hanging the build.
constexpr std::chrono::seconds kProgramLimit{30};

// Plugins of the viewer's Qt that the runtime carries; "*" takes every library of the kind.
struct PluginChoice {
  const char* kind;
  const char* file;
  bool required;
};
constexpr PluginChoice kPlugins[] = {
    {"platforms", "libqxcb.so", true},
    {"platforms", "libqoffscreen.so", true},  // tests and screenshots without a display
    {"xcbglintegrations", "*", false},
    {"platforminputcontexts", "libcomposeplatforminputcontextplugin.so", false},
    {"platforminputcontexts", "libibusplatforminputcontextplugin.so", false},
    {"printsupport", "libcupsprintersupport.so", false},
    {"imageformats", "*", false},
};

// NSS loads these at run time, by name, from the folder of libnss3.so (or its nss/ folder, where
// some distributions keep them); no DT_NEEDED names them.
struct NssModule {
  const char* file;
  bool required;  // without the software token and its crypto NSS cannot start
};
constexpr NssModule kNssModules[] = {
    {"libsoftokn3.so", true}, {"libfreeblpriv3.so", true}, {"libfreebl3.so", false},
    {"libnssckbi.so", false}, {"libnssdbm3.so", false},
};
constexpr const char* kNssLibrary = "libnss3.so";

constexpr const char* kHelperProcess = "QtWebEngineProcess";
constexpr const char* kEngineResources = "qtwebengine_resources.pak";
constexpr const char* kLocale = "qtwebengine_locales/en-US.pak";

struct QtFolders {
  std::string plugins, libexec, data, translations;
  std::string mime_cache;  // empty when the desktop has none
};

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string RealFile(const fs::path& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) throw RuntimeGatherError("cannot read " + path.string() + ": " + error.message());
  return real.string();
}

// Runs task(0) ... task(count - 1) on a few threads; the first failure, by index, is thrown.
template <typename Result>
std::vector<Result> InParallel(size_t count, const std::function<Result(size_t)>& task) {
  std::vector<Result> results(count);
  std::vector<std::exception_ptr> failures(count);
  RunTasks(count, [&](size_t at) {
    try {
      results[at] = task(at);
    } catch (...) {
      failures[at] = std::current_exception();
    }
    return true;  // every task runs: the first failure by index is the one reported
  });
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return results;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

QtFolders AskViewerForQtFolders(const std::string& viewer) {
  // No display and no platform: a viewer that does not know the question fails at once instead
  // of opening a window.
  const ProgramOutput answer = RunProgram(
      {fs::absolute(viewer).string()},
      {{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {std::string(kQtPathsVariable) + "=1"}},
      kProgramLimit);
  std::map<std::string, std::string> values;
  std::string_view rest = answer.out;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
      values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
  }
  const auto folder = [&](const char* key) {
    const auto found = values.find(key);
    if (answer.exit_status != 0 || found == values.end() || found->second.empty()) {
      throw RuntimeGatherError("the viewer " + viewer + " did not name its Qt's " + key +
                               " folder when asked with " + kQtPathsVariable + "=1 (exit status " +
                               std::to_string(answer.exit_status) + ": " + FirstLine(answer.err) +
                               "); is it a viewer of this version?");
    }
    return found->second;
  };
  const auto mime = values.find(kQtPathsMimeCache);
  return {folder(kQtPathsPlugins), folder(kQtPathsLibexec), folder(kQtPathsData),
          folder(kQtPathsTranslations), mime == values.end() ? std::string() : mime->second};
}

struct LddRequest {
  std::string file;
  bool may_be_static = false;
};

std::vector<std::vector<NeededLibrary>> RunLdd(const std::vector<LddRequest>& requests) {
  return InParallel<std::vector<NeededLibrary>>(
      requests.size(), [&requests](size_t at) -> std::vector<NeededLibrary> {
        const LddRequest& request = requests[at];
        // A preload of the builder's own is no need of the viewer's.
        const ProgramOutput output =
            RunProgram({"ldd", request.file}, {{"LD_PRELOAD"}, {}}, kProgramLimit);
        if (output.exit_status != 0) {
          if (request.may_be_static &&
              output.err.find("not a dynamic executable") != std::string::npos) {
            return {};
          }
          throw RuntimeGatherError("ldd failed on " + request.file + ": " + FirstLine(output.err));
        }
        return ParseLddOutput(output.out, request.file);
      });
}

// soname -> the real file, as the loader resolves it for the files gathered so far.
class LibraryMap {
 public:
  void Add(const std::vector<NeededLibrary>& needed, const std::string& file) {
    for (const NeededLibrary& library : needed) {
      // The loader and the kernel's virtual library are the reader's own, never carried.
      if (library.kind != NeededLibrary::Kind::kLibrary) continue;
      Add(library.name, library.path, file);
    }
  }
  void Add(const std::string& soname, const std::string& path, const std::string& file) {
    if (soname.empty() || soname == "." || soname == ".." ||
        soname.find('/') != std::string::npos) {
      throw RuntimeGatherError("refusing the library name '" + soname + "' needed by " + file +
                               ": it could leave the runtime folder");
    }
    const std::string real = RealFile(path);
    const auto [at, added] = files_.emplace(soname, real);
    if (!added && at->second != real) {
      throw RuntimeGatherError("two files answer to " + soname + ": " + at->second + " and " +
                               real + " (for " + file + ")");
    }
  }
  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

class RuntimeList {
 public:
  void Copy(std::string name, const fs::path& source, bool executable) {
    files_.push_back({std::move(name), RealFile(source), "", executable, ""});
  }
  void Make(std::string name, std::string content, bool executable = false,
            std::string origin = {}) {
    files_.push_back({std::move(name), "", std::move(content), executable, std::move(origin)});
  }
  // The file whose licence the last file added takes.
  void SetOrigin(std::string origin) { files_.back().origin = std::move(origin); }
  const std::vector<RuntimeFile>& files() const { return files_; }
  std::vector<RuntimeFile> Finish() && {
    std::sort(files_.begin(), files_.end(),
              [](const RuntimeFile& a, const RuntimeFile& b) { return a.name < b.name; });
    for (size_t at = 0; at < files_.size(); ++at) {
      CheckRuntimeName(files_[at].name);
      if (at > 0 && files_[at].name == files_[at - 1].name) {
        throw RuntimeGatherError("the runtime would hold " + files_[at].name +
                                 " twice: " + files_[at - 1].source + " and " + files_[at].source);
      }
    }
    return std::move(files_);
  }

 private:
  std::vector<RuntimeFile> files_;
};

fs::path RequiredFile(const fs::path& path, const std::string& what) {
  if (!IsFile(path)) throw RuntimeGatherError(what + " is missing: " + path.string());
  return path;
}

// The library files of one plugin kind, by name; "*" takes them all.
std::vector<std::string> PluginFiles(const fs::path& folder, const PluginChoice& choice) {
  if (std::string_view(choice.file) != "*") {
    if (IsFile(folder / choice.file)) return {choice.file};
    if (choice.required) {
      throw RuntimeGatherError("the Qt plugin " + std::string(choice.kind) + "/" + choice.file +
                               " is missing: " + (folder / choice.file).string());
    }
    return {};
  }
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (entry->path().extension() == ".so" && IsFile(entry->path())) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every .pak and .dat of the engine's resources folder (ICU's icudtl.dat when this Qt has one).
std::vector<fs::path> EngineResources(const fs::path& folder) {
  RequiredFile(folder / kEngineResources, "the web engine's resources");
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path extension = entry->path().extension();
    if ((extension == ".pak" || extension == ".dat") && IsFile(entry->path())) {
      files.push_back(entry->path());
    }
  }
  if (error) throw RuntimeGatherError("cannot list " + folder.string() + ": " + error.message());
  return files;
}

// The C library, the compiler's run-time libraries and the font libraries the runtime's harfbuzz
// needs at this machine's versions: carried, with what they need that is not the display's, for
// readers' machines with an older C library only.
constexpr const char* kOwnCLibrary[] = {
    "libc.so.*",        "libm.so.*",     "libdl.so.*",    "librt.so.*",     "libpthread.so.*",
    "libresolv.so.*",   "libutil.so.*",  "libgcc_s.so.*", "libstdc++.so.*", "libfontconfig.so.*",
    "libfreetype.so.*", "libexpat.so.*", "libz.so.*"};

constexpr const char* kCLibraryParts[] = {
    "libm.so.6",   "libmvec.so.1",      "libpthread.so.0", "libdl.so.2",
    "librt.so.1",  "libresolv.so.2",    "libutil.so.1",    "libanl.so.1",
    "libnsl.so.1", "libnss_files.so.2", "libnss_dns.so.2", "libBrokenLocale.so.1"};

bool Matches(std::span<const char* const> patterns, const std::string& soname) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const char* pattern) { return fnmatch(pattern, soname.c_str(), 0) == 0; });
}

// Libraries the runtime carries that desktops' graphics drivers load too: where the desktop has
// a newer one, the launcher takes the desktop's (newer_desktop_libraries.h). Mesa's X parts load
// the X extension and xcb protocol libraries; those take the desktop's whenever it has a later
// release, as they are built for its libX11 and libxcb.
constexpr const char* kDriverLibraries[] = {"libzstd.so.*",     "libxml2.so.*", "libffi.so.*",
                                            "libglib-2.0.so.*", "liblzma.so.*", "libX*.so.*",
                                            "libxcb-*.so.*"};
// Of those, the ones whose file names keep one number across releases: a later release is known
// by its symbols.
constexpr const char* kLibrariesKnownBySymbols[] = {"libX*.so.*", "libxcb-*.so.*"};

// A program with room for the runtime's own loader's path (program_interpreter.h).
std::string WithInterpreterSpace(const fs::path& program) {
  const auto mapped = FileMapping::Map(RealFile(program));
  if (!mapped) throw RuntimeGatherError("cannot read " + program.string());
  try {
    return ReserveInterpreterSpace(mapped->bytes());
  } catch (const RuntimePackError& error) {
    throw RuntimeGatherError(program.string() + ": " + error.what());
  }
}

// What the runtime's files need from its own C library's libraries, by version: a reader's
// machine whose libraries lack one of them runs the runtime on those.
std::vector<VersionNeed> OwnCLibraryNeeds(const std::vector<RuntimeFile>& files,
                                          const std::set<std::string>& own) {
  std::set<VersionNeed> needs;
  for (const RuntimeFile& file : files) {
    std::shared_ptr<const FileMapping> mapped;
    std::string_view bytes = file.content;
    if (!file.source.empty()) {
      mapped = FileMapping::Map(file.source);
      if (!mapped) throw RuntimeGatherError("cannot read " + file.source);
      bytes = mapped->bytes();
    }
    for (const auto& [soname, versions] : ElfVersionNeeds(bytes)) {
      if (own.count(soname) == 0) continue;
      // Between the C library's own parts only.
      for (const std::string& version : versions)
        if (version != "GLIBC_PRIVATE") needs.insert({soname, version});
    }
  }
  return {needs.begin(), needs.end()};
}

// The desktop's libraries without which the book cannot open at all, for the launcher to look
// for before it unpacks anything: those the viewer, the engine's helper and the X platform need
// (other plugins are optional: Qt leaves one out that cannot load). The C library's own are left
// out: a launcher that runs has them.
std::string HostLibrariesText(const std::vector<LddRequest>& programs,
                              const std::vector<std::vector<NeededLibrary>>& needs) {
  static constexpr const char* kCLibrary[] = {"libc.so.*",    "libm.so.*",       "libdl.so.*",
                                              "librt.so.*",   "libpthread.so.*", "libresolv.so.*",
                                              "libutil.so.*", "ld-linux*.so.*"};
  std::set<std::string> host;
  for (size_t at = 0; at < programs.size(); ++at) {
    const fs::path file(programs[at].file);
    const bool essential =
        at < 2 || (file.filename() == "libqxcb.so" && file.parent_path().filename() == "platforms");
    if (!essential) continue;
    for (const NeededLibrary& library : needs[at]) {
      if (library.kind != NeededLibrary::Kind::kLibrary || !IsDesktopLibrary(library.name))
        continue;
      const bool c_library = std::any_of(
          std::begin(kCLibrary), std::end(kCLibrary),
          [&](const char* pattern) { return fnmatch(pattern, library.name.c_str(), 0) == 0; });
      if (!c_library) host.insert(library.name);
    }
  }
  std::string text;
  for (const std::string& soname : host) text += soname + "\n";
  return text;
}

}  // namespace

void CheckRuntimeName(const std::string& name) {
  bool bad = name.empty() || name.front() == '/';
  for (size_t start = 0; !bad && start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = std::string_view(name).substr(start, end - start);
    bad = part.empty() || part == "." || part == "..";
    start = end + 1;
  }
  if (bad) {
    throw RuntimeGatherError("refusing the runtime file name '" + name +
                             "': it could leave the runtime folder");
  }
}

std::vector<RuntimeFile> GatherRuntimeFiles(const std::string& viewer,
                                            const std::string& launcher) {
  RequiredFile(viewer, "the viewer");
  RequiredFile(launcher, "the launcher");
  const QtFolders qt = AskViewerForQtFolders(viewer);

  RuntimeList runtime;
  runtime.Make("ebook", WithInterpreterSpace(viewer), true, RealFile(viewer));
  runtime.Make("qt.conf", kRuntimeQtConf);
  runtime.Make("libexec/qt.conf", kRuntimeLibexecQtConf);
  runtime.Copy(std::string("libexec/") + kHelperProcess, launcher, true);
  const fs::path helper =
      RequiredFile(fs::path(qt.libexec) / kHelperProcess, "the web engine's helper process");
  runtime.Make(std::string("libexec/") + kHelperProcess + ".bin", WithInterpreterSpace(helper),
               true, RealFile(helper));
  for (const fs::path& resource : EngineResources(fs::path(qt.data) / "resources")) {
    runtime.Copy("resources/" + resource.filename().string(), resource, false);
  }
  runtime.Copy(std::string("translations/") + kLocale,
               RequiredFile(fs::path(qt.translations) / kLocale, "the web engine's en-US locale"),
               false);

  // The MIME database the viewer types pages by, for desktops without shared-mime-info (the
  // launcher puts it last in XDG_DATA_DIRS, so the reader's own comes first).
  // Qt reads the cache and the plain lists beside it (which types exist: "types"); the folders of
  // one XML file per type hold only descriptions.
  if (!qt.mime_cache.empty() && IsFile(qt.mime_cache)) {
    std::vector<fs::path> lists;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(qt.mime_cache).parent_path())) {
      if (entry.is_regular_file()) lists.push_back(entry.path());
    }
    std::sort(lists.begin(), lists.end());
    // The database is made on this system from the freedesktop.org list, whose licence it takes.
    const fs::path made_from =
        fs::path(qt.mime_cache).parent_path() / "packages/freedesktop.org.xml";
    for (const fs::path& list : lists) {
      runtime.Copy("share/mime/" + list.filename().string(), RealFile(list), false);
      if (IsFile(made_from)) runtime.SetOrigin(RealFile(made_from));
    }
  }

  std::vector<LddRequest> programs = {{viewer, false}, {helper.string(), false}, {launcher, true}};
  for (const PluginChoice& choice : kPlugins) {
    const fs::path folder = fs::path(qt.plugins) / choice.kind;
    for (const std::string& file : PluginFiles(folder, choice)) {
      const std::string name = std::string("plugins/") + choice.kind + "/" + file;
      runtime.Copy(name, folder / file, false);
      programs.push_back({(folder / file).string(), false});
    }
  }

  LibraryMap libraries;
  const auto add_needs = [&libraries](const std::vector<LddRequest>& files) {
    std::vector<std::vector<NeededLibrary>> needs = RunLdd(files);
    for (size_t at = 0; at < files.size(); ++at) libraries.Add(needs[at], files[at].file);
    return needs;
  };
  const std::vector<std::vector<NeededLibrary>> program_needs = add_needs(programs);
  runtime.Make(kHostLibrariesFile, HostLibrariesText(programs, program_needs));

  // NSS modules beside libnss3.so join lib/, as the loader finds them there by name; those of an
  // nss/ folder keep theirs.
  const auto nss = libraries.files().find(kNssLibrary);
  if (nss != libraries.files().end()) {
    const fs::path folder = fs::path(nss->second).parent_path();
    const std::string needer = nss->second;
    std::vector<LddRequest> modules;
    for (const NssModule& module : kNssModules) {
      const bool beside = IsFile(folder / module.file);
      const bool below = IsFile(folder / "nss" / module.file);
      if (beside) {
        libraries.Add(module.file, (folder / module.file).string(), needer);
        modules.push_back({(folder / module.file).string(), false});
      }
      if (below) {
        runtime.Copy(std::string("lib/nss/") + module.file, folder / "nss" / module.file, false);
        modules.push_back({(folder / "nss" / module.file).string(), false});
      }
      if (module.required && !beside && !below) {
        throw RuntimeGatherError("the NSS module " + std::string(module.file) +
                                 " is missing beside " + needer + " and in its nss/ folder");
      }
    }
    add_needs(modules);
  }

  // What the desktop's own libraries need stays out with them.
  std::vector<std::string> desktop_names;
  std::vector<LddRequest> desktop_files;
  for (const auto& [soname, file] : libraries.files()) {
    if (!IsDesktopLibrary(soname)) continue;
    desktop_names.push_back(soname);
    desktop_files.push_back({file, false});
  }
  const std::vector<std::vector<NeededLibrary>> desktop_needs = RunLdd(desktop_files);
  LibraryNeeds needs;
  for (size_t at = 0; at < desktop_names.size(); ++at) {
    std::vector<std::string>& names = needs[desktop_names[at]];
    for (const NeededLibrary& library : desktop_needs[at]) {
      if (library.kind == NeededLibrary::Kind::kLibrary) names.push_back(library.name);
    }
  }
  std::set<std::string> needed;
  for (const auto& entry : libraries.files()) needed.insert(entry.first);
  std::vector<LibraryVersion> driver_libraries;
  for (const std::string& soname : CarriedLibraries(needed, needs)) {
    runtime.Copy("lib/" + soname, libraries.files().at(soname), false);
    const bool shared = Matches(kDriverLibraries, soname);
    const std::string version =
        VersionOfFileName(fs::path(RealFile(libraries.files().at(soname))).filename().string());
    if (shared && !version.empty())
      driver_libraries.push_back({soname, version, Matches(kLibrariesKnownBySymbols, soname)});
  }
  runtime.Make(kDriverLibrariesFile, LibraryVersionsText(driver_libraries));

  // The own C library's folder: its roots among what the runtime needs, and what they need
  // that is no display library; the loader the viewer names, by its file name.
  std::map<std::string, std::string> desktop_paths;
  for (const std::vector<NeededLibrary>& list : desktop_needs)
    for (const NeededLibrary& library : list)
      if (library.kind == NeededLibrary::Kind::kLibrary)
        desktop_paths.emplace(library.name, library.path);
  std::set<std::string> own;
  for (const std::string& soname : needed) {
    if (!Matches(kOwnCLibrary, soname)) continue;
    own.insert(soname);
    const auto found = needs.find(soname);
    if (found == needs.end()) continue;
    for (const std::string& dependency : found->second)
      if (!IsDesktopLibrary(dependency) || Matches(kOwnCLibrary, dependency))
        own.insert(dependency);
  }
  // The C library's other parts, whether the runtime needs them or not: the desktop's own
  // libraries (its GL driver, libxcb) ask for them, and must not take the desktop's older ones.
  if (const auto libc = libraries.files().find("libc.so.6"); libc != libraries.files().end()) {
    const fs::path folder = fs::path(libc->second).parent_path();
    for (const char* part : kCLibraryParts) {
      if (IsFile(folder / part)) {
        own.insert(part);
        desktop_paths.emplace(part, (folder / part).string());
      }
    }
  }
  for (const std::string& soname : own) {
    const auto carried = libraries.files().find(soname);
    const auto desktop = desktop_paths.find(soname);
    const std::string path = carried != libraries.files().end() ? carried->second
                             : desktop != desktop_paths.end()   ? desktop->second
                                                                : std::string();
    if (path.empty()) throw RuntimeGatherError("cannot find the file of " + soname);
    runtime.Copy(std::string(kOwnCLibraryFolder) + "/" + soname, path, false);
  }
  for (const NeededLibrary& library : program_needs[0]) {
    if (library.kind != NeededLibrary::Kind::kInterpreter) continue;
    const std::string loader = fs::path(library.name).filename().string();
    runtime.Copy(std::string(kOwnCLibraryFolder) + "/" + loader, library.path, true);
    own.insert(loader);
  }
  runtime.Make(kCLibraryNeedsFile, VersionNeedsText(OwnCLibraryNeeds(runtime.files(), own)));
  return std::move(runtime).Finish();
}

}  // namespace ebook
