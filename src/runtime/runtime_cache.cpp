/*
 * Keeps unpacked runtimes in the user's cache folder, one folder for each pack hash, and makes or
 * checks the one a start needs. A start takes the runtime's lock, checks the folder from cheap
 * tests to costly hashes, and returns it when it agrees with the pack. Otherwise the old folder is
 * moved aside and the pack is unpacked into a temporary folder, its programs set to their loader
 * and the records written, in that order. A rename then gives the folder its final name, so a
 * half-made runtime does not appear under it. Runtimes long unused are removed last.
 */
#include "runtime/runtime_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "os/file_descriptor.h"
#include "os/folder_at.h"
#include "os/os_files.h"
#include "os/processes.h"
#include "runtime/cache_folder_checks.h"
#include "runtime/damaged_book.h"
#include "runtime/parallel_tasks.h"
#include "runtime/program_interpreter.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"

namespace ebook {

namespace {

// Each file's inode, size and times as made; a file written, replaced or touched since has
// another ctime, which no one but the kernel sets.
constexpr char kStampsFile[] = ".ebook-stamps";
// The renewed stamps are written here and then renamed over kStampsFile, which replaces the old
// record in one step.
constexpr char kStampsNew[] = ".ebook-stamps.new";
// The loader the programs were set to run on, and each program's field as it was built:
//   <loader's path>\n then <program>\t<offset>\t<size>\t<interpreter as built>\n for each.
constexpr char kInterpretersFile[] = ".ebook-interpreters";
// 67108864 bytes. A larger record counts as unreadable, so it is not loaded into memory.
constexpr uint64_t kMaxMetadataBytes = uint64_t{64} << 20;
// A runtime no start has used for this long (another viewer's or Qt's version, most likely) goes
// when the next runtime is unpacked, unless a program of it still runs.
constexpr time_t kUnusedRuntimeSeconds = time_t{60} * 24 * 60 * 60;

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsOurs(const struct stat& info) {
  return info.st_uid == ::geteuid();
}

// Sixteen digits of the hash keep the names of temporary and moved-aside folders short; the
// runtime's own folder carries the whole hash.
std::string ShortHash(const std::string& hash) {
  return hash.substr(0, 16);
}

// Reads a small regular file of ours by a name inside `folder_fd`, not following links.
bool ReadOwnFile(int folder_fd, const char* name, std::string& text) {
  FileDescriptor file(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // The checks use the opened descriptor, not the name, so they hold for the very file that is
  // read.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !IsOurs(info) || static_cast<uint64_t>(info.st_size) > kMaxMetadataBytes)
    return false;
  text.assign(static_cast<size_t>(info.st_size), '\0');
  return ReadAt(file.get(), text.data(), text.size(), 0);
}

// 0 or the errno of the failure.
int WriteNewFile(int folder_fd, const char* name, std::string_view bytes, mode_t mode) {
  // O_EXCL makes an existing name an error, so a caller that may find an old file removes it
  // first.
  FileDescriptor file(
      ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.get() < 0) return errno;
  if (const int error = WriteAt(file.get(), bytes, 0); error != 0) return error;
  // The bytes reach the disk before the caller goes on to rename the file or its folder. The
  // result of close counts as well, as a write error can surface there.
  if (::fdatasync(file.get()) != 0) return errno;
  return file.close() ? 0 : errno;
}

// Inode, size, mtime and ctime in one line without the file's name. Stamps are matched to files by
// their position in the manifest.
std::string Stamp(const struct stat& info) {
  return std::to_string(info.st_ino) + ' ' + std::to_string(info.st_size) + ' ' +
         std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + ' ' +
         std::to_string(info.st_ctim.tv_sec) + '.' + std::to_string(info.st_ctim.tv_nsec);
}

// Set on unpacking and compared exactly on each check, so a file with any other permission bit
// makes the folder unusable.
mode_t FileMode(const RuntimeEntry& file) {
  return file.executable ? 0755 : 0644;
}

// A program's interpreter field as the pack holds it, before it was set to the runtime's loader.
struct BuiltInterpreter {
  std::string program;
  uint64_t offset = 0;
  uint64_t size = 0;
  std::string path;
};

// Needed to check a changed program against the pack: its hashes are for the bytes as built, so
// the old field must be put back before hashing.
struct InterpreterRecord {
  std::string loader;  // empty: no program was changed
  std::vector<BuiltInterpreter> programs;
};

// An absolute path when the cache folder is one, since it becomes the interpreter the kernel
// opens. An empty result means the programs keep the interpreter they were built with.
std::string LoaderPath(const std::string& folder, const ProgramLoader& loader) {
  return loader.loader.empty() ? std::string() : folder + "/" + loader.loader;
}

std::string RecordText(const InterpreterRecord& record) {
  std::string text = record.loader + '\n';
  for (const BuiltInterpreter& program : record.programs)
    text += program.program + '\t' + std::to_string(program.offset) + '\t' +
            std::to_string(program.size) + '\t' + program.path + '\n';
  return text;
}

std::optional<uint64_t> Number(const std::string& text) {
  // Nineteen digits at most, because 9999999999999999999 still fits in 64 bits and stoull then
  // cannot overflow.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(text);
}

// Reads back what RecordText writes. It is strict: any line it cannot read makes the whole record
// void, and the folder is then unpacked anew.
std::optional<InterpreterRecord> ParseRecord(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    // RecordText ends each line with a newline, so a last line without one was cut short.
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || lines[0].empty()) return std::nullopt;
  InterpreterRecord record{lines[0], {}};
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
      const size_t tab = lines[i].find('\t', start);
      // After the last tab, `tab` is npos and the huge count takes the rest of the line.
      fields.push_back(lines[i].substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 4) return std::nullopt;
    const auto offset = Number(fields[1]);
    const auto size = Number(fields[2]);
    // The path must be shorter than its field, leaving a byte for the NUL.
    if (!offset || !size || *size > kInterpreterSpace || fields[3].size() >= *size)
      return std::nullopt;
    record.programs.push_back({fields[0], *offset, *size, fields[3]});
  }
  return record;
}

// The folders the pack's files need, "lib" and "lib/nss" for "lib/nss/x.so".
std::set<std::string> FoldersOf(const RuntimeManifest& manifest) {
  // The set's order puts "lib" before "lib/nss", so UnpackInto can make the folders in turn and
  // finds each parent already there.
  std::set<std::string> folders;
  for (const RuntimeEntry& file : manifest.files) {
    for (size_t slash = file.name.find('/'); slash != std::string::npos;
         slash = file.name.find('/', slash + 1))
      folders.insert(file.name.substr(0, slash));
  }
  return folders;
}

// Whether the tree below `fd` holds nothing but the pack's files and folders and the two
// records at its top, every folder this user's and no link anywhere.
bool HoldsOnlyThePack(int fd, const std::string& prefix, const std::set<std::string>& files,
                      const std::set<std::string>& folders, size_t& files_seen) {
  std::vector<std::string> names;
  if (!ListFolder(fd, names)) return false;
  for (const std::string& name : names) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    struct stat info {};
    // A link is examined itself and not followed; as it is neither a folder nor, later, a regular
    // file, it cannot stand in for one of the pack's files.
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !IsOurs(info)) return false;
    if (S_ISDIR(info.st_mode)) {
      const FileDescriptor sub(
          ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) return false;
      // The engine makes an empty libexec/locales beside its helper; nothing can be loaded
      // from an empty folder.
      std::vector<std::string> inside;
      // A folder the pack does not name is accepted while it is empty. One the pack does name is
      // searched in turn, with the same counter.
      if (folders.count(path) == 0) {
        if (!ListFolder(sub.get(), inside) || !inside.empty()) return false;
      } else if (!HoldsOnlyThePack(sub.get(), path, files, folders, files_seen)) {
        return false;
      }
    } else if (files.count(path) != 0) {
      // Counted so that the caller can tell a lacking file: unknown names fail here, and a count
      // below the manifest's shows that something is gone.
      ++files_seen;
    } else if (!(prefix.empty() && (name == kRuntimeManifestFile || name == kStampsFile ||
                                    name == kInterpretersFile))) {
      return false;
    }
  }
  return true;
}

// Whether the file's bytes are the ones the pack's hashes name; a changed interpreter field
// (`built`, when not null) must name `loader_path` and counts as it was built.
bool MatchesHashes(int folder_fd, const RuntimeEntry& file, const BuiltInterpreter* built,
                   const std::string& loader_path) {
  FileDescriptor input(::openat(folder_fd, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (input.get() < 0) return false;
  const std::string built_bytes = built ? InterpreterBytes(built->path, built->size) : "";
  // The changed field is compared as a whole, padding included, before its bytes are swapped for
  // the built ones. Without this a different loader path would go unnoticed, as the hash sees the
  // built path.
  if (built) {
    std::string field(static_cast<size_t>(built->size), '\0');
    if (built->offset > file.size || file.size - built->offset < built->size ||
        !ReadAt(input.get(), field.data(), field.size(), built->offset) ||
        field != InterpreterBytes(loader_path, built->size))
      return false;
  }
  std::string buffer;
  uint64_t offset = 0;
  for (const RuntimeChunk& chunk : file.chunks) {
    buffer.resize(chunk.raw_size);
    if (!ReadAt(input.get(), buffer.data(), buffer.size(), offset)) return false;
    if (built) {
      // The field may span chunks, so the part in this one is cut out. With a chunk of 500 bytes
      // at 1000 and a field of 4096 at 1400, the overlap is 1400 to 1500: bytes 400 to 499 of the
      // buffer take the first 100 built bytes, and the next chunk goes on from there.
      const uint64_t first = std::max(offset, built->offset);
      const uint64_t last = std::min(offset + chunk.raw_size, built->offset + built->size);
      if (first < last)
        buffer.replace(first - offset, last - first, built_bytes, first - built->offset,
                       last - first);
    }
    // Checked chunk by chunk, so memory use stays at the largest chunk and not the whole file.
    if (Sha256Hex(buffer) != chunk.sha256) return false;
    offset += chunk.raw_size;
  }
  return true;
}

// The folder's record of changed interpreters, when it agrees with `loader_path` (empty: none
// changed) and `loader`'s programs.
std::optional<InterpreterRecord> ReadInterpreterRecord(int folder_fd,
                                                       const std::string& loader_path,
                                                       const ProgramLoader& loader) {
  std::string text;
  if (!ReadOwnFile(folder_fd, kInterpretersFile, text)) {
    struct stat info {};
    // No record is right when no program was to be changed. A record that exists but cannot be
    // read is a different case and fails.
    const bool absent =
        ::fstatat(folder_fd, kInterpretersFile, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    if (absent && loader_path.empty()) return InterpreterRecord{};
    return std::nullopt;
  }
  std::optional<InterpreterRecord> record = ParseRecord(text);
  // The loader's path includes the cache folder, so a runtime reached by another path than the one
  // it was made under does not agree and is made again. A record where none is wanted fails here
  // as well.
  if (!record || record->loader != loader_path || record->programs.size() != loader.programs.size())
    return std::nullopt;
  // The order must match too: programs are recorded in the order of `loader`'s list.
  for (size_t i = 0; i < loader.programs.size(); ++i)
    if (record->programs[i].program != loader.programs[i]) return std::nullopt;
  return record;
}

// Goes from cheap to costly: the folder itself, its manifest, the names in it, the interpreter
// record, then each file's stat. Bytes are read just for files whose stamp changed. Only a folder
// that does not exist is kMissing; any other disagreement is kUnusable, which makes EnsureRuntime
// move it aside.
RuntimeState CheckFolderAt(int cache_fd, const std::string& name, const RuntimePack& pack,
                           const std::string& loader_path, const ProgramLoader& loader) {
  struct stat info {};
  if (::fstatat(cache_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? RuntimeState::kMissing : RuntimeState::kUnusable;
  // The mode must be exactly 0700, the one EnsureRuntime sets before the rename.
  if (!S_ISDIR(info.st_mode) || !IsOurs(info) || (info.st_mode & 07777) != 0700)
    return RuntimeState::kUnusable;
  const FileDescriptor folder(
      ::openat(cache_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  // The name could have come to mean another folder between the stat and the open. Device and
  // inode together show that the opened one is the one examined.
  if (folder.get() < 0 || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != info.st_ino ||
      opened.st_dev != info.st_dev)
    return RuntimeState::kUnusable;

  std::string manifest;
  // The whole manifest text is compared, so whatever it says of names, sizes and hashes is the
  // pack's own from here on.
  if (!ReadOwnFile(folder.get(), kRuntimeManifestFile, manifest) || manifest != pack.manifest_text)
    return RuntimeState::kUnusable;

  const RuntimeManifest& files = pack.manifest;
  std::set<std::string> file_names;
  for (const RuntimeEntry& file : files.files) file_names.insert(file.name);
  size_t files_seen = 0;
  if (!HoldsOnlyThePack(folder.get(), "", file_names, FoldersOf(files), files_seen) ||
      files_seen != files.files.size())
    return RuntimeState::kUnusable;

  const std::optional<InterpreterRecord> record =
      ReadInterpreterRecord(folder.get(), loader_path, loader);
  if (!record) return RuntimeState::kUnusable;
  // Gives null for a file whose interpreter was not changed, which MatchesHashes takes as plain
  // bytes to hash.
  const auto built_of = [&record](const std::string& file) -> const BuiltInterpreter* {
    for (const BuiltInterpreter& program : record->programs)
      if (program.program == file) return &program;
    return nullptr;
  };

  std::string stamps_text;
  std::vector<std::string> stamps;
  // An unreadable stamps file is no error: the list stays empty and the files are hashed.
  if (ReadOwnFile(folder.get(), kStampsFile, stamps_text)) {
    for (size_t start = 0; start < stamps_text.size();) {
      const size_t end = stamps_text.find('\n', start);
      if (end == std::string::npos) break;
      stamps.push_back(stamps_text.substr(start, end - start));
      start = end + 1;
    }
  }
  std::vector<size_t> to_hash;
  // The stamps are taken before the bytes are read. A change made during hashing gives the file a
  // later ctime than the one noted here, so the next start reads it again.
  std::string renewed;
  for (size_t i = 0; i < files.files.size(); ++i) {
    const RuntimeEntry& file = files.files[i];
    struct stat file_info {};
    // Type, mode and size are compared at each start, even when the stamps agree.
    if (::fstatat(folder.get(), file.name.c_str(), &file_info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file_info.st_mode) || (file_info.st_mode & 07777) != FileMode(file) ||
        static_cast<uint64_t>(file_info.st_size) != file.size)
      return RuntimeState::kUnusable;
    const std::string stamp = Stamp(file_info);
    if (i >= stamps.size() || stamps[i] != stamp) to_hash.push_back(i);
    renewed += stamp + '\n';
  }
  // With another number of stamps than files, positions mean nothing, so the partial matches are
  // dropped and all files are hashed.
  if (stamps.size() != files.files.size()) {
    to_hash.clear();
    for (size_t i = 0; i < files.files.size(); ++i) to_hash.push_back(i);
  }
  // The usual quick way: nothing changed since the last check, and no file of the pack was read.
  if (to_hash.empty()) return RuntimeState::kReady;

  // Files are shared among the threads whole, and one mismatch is enough to stop the rest.
  if (!RunTasks(to_hash.size(), [&](size_t task) {
        const RuntimeEntry& file = files.files[to_hash[task]];
        return MatchesHashes(folder.get(), file, built_of(file.name), loader_path);
      }))
    return RuntimeState::kUnusable;
  // Every byte checked: the record of how the files stand now saves the next start the work.
  ::unlinkat(folder.get(), kStampsNew, 0);
  // Failing to save the stamps does not fail the check, as the files were just found right. It
  // costs the next start the hashing again.
  if (WriteNewFile(folder.get(), kStampsNew, renewed, 0600) == 0)
    ::renameat(folder.get(), kStampsNew, folder.get(), kStampsFile);
  else
    ::unlinkat(folder.get(), kStampsNew, 0);
  return RuntimeState::kReady;
}

// Removes what it can and reports nothing. A link is unlinked itself, so what it points to stays.
void RemoveEntryAt(int cache_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(cache_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    const FileDescriptor folder(
        ::openat(cache_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() >= 0) RemoveFolderContents(folder.get(), "");
    ::unlinkat(cache_fd, name.c_str(), AT_REMOVEDIR);
  } else {
    ::unlinkat(cache_fd, name.c_str(), 0);
  }
}

// Leftovers of starts that ended half way (their temporary and moved-aside folders); only this
// runtime's, and only while its lock is held, so no running start loses its folder.
void RemoveLeftovers(int cache_fd, const std::string& hash) {
  std::vector<std::string> names;
  if (!ListFolder(cache_fd, names)) return;
  // These prefixes must match the names EnsureRuntime and RemoveUnusedRuntimes give. The probe
  // file's name begins with the first one, so a probe left behind goes too.
  const std::string made = ".new-" + ShortHash(hash) + "-";
  const std::string aside = ".old-" + ShortHash(hash) + "-";
  for (const std::string& name : names) {
    if (name.rfind(made, 0) == 0 || name.rfind(aside, 0) == 0) RemoveEntryAt(cache_fd, name);
  }
}

bool IsRuntimeFolderName(const std::string& name) {
  constexpr std::string_view kPrefix = "runtime-";
  // The 8 characters of the prefix and 64 hex digits, 72 in all. Lock files and the ".new-" and
  // ".old-" folders fail this test and are not taken for runtimes.
  if (name.size() != kPrefix.size() + 64 || name.compare(0, kPrefix.size(), kPrefix) != 0)
    return false;
  return name.find_first_not_of("0123456789abcdef", kPrefix.size()) == std::string::npos;
}

// Removes the runtimes of `cache_fd` (at `cache_folder`) other than `kept` that no start has
// used for kUnusedRuntimeSeconds. Each one's lock is held meanwhile, so no start is checking or
// making it; a start that comes later finds it missing and unpacks it again.
void RemoveUnusedRuntimes(int cache_fd, const std::string& cache_folder, const std::string& kept) {
  std::vector<std::string> names;
  if (!ListFolder(cache_fd, names)) return;
  const time_t now = ::time(nullptr);
  for (const std::string& name : names) {
    if (name == kept || !IsRuntimeFolderName(name)) continue;
    const FileDescriptor lock(::openat(cache_fd, (name + ".lock").c_str(),
                                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat used {};
    // LOCK_NB passes over a runtime that another start holds, so that this start does not wait for
    // it.
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(lock.get(), &used) != 0)
      continue;
    // A lock made just now has no use recorded: the folder's own time stands for it.
    struct stat folder {};
    if (::fstatat(cache_fd, name.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const time_t last_use = std::max(used.st_mtime, folder.st_mtime);
    // The lock's time is set when a start begins, not when the viewer ends, so a viewer left open
    // for months looks unused by time alone. The search for running programs covers that case.
    if (now - last_use < kUnusedRuntimeSeconds || AnotherProcessRunsFrom(cache_folder + "/" + name))
      continue;
    // Characters 8 to 23 of the name are the first 16 of the hash. That is the form
    // RemoveLeftovers looks for, so a removal cut short can be finished by a later start of the
    // same runtime.
    const std::string aside = ".old-" + name.substr(8, 16) + "-" + std::to_string(::getpid());
    // The rename takes the runtime's name away in one step, so no start finds it half deleted
    // under that name.
    if (::renameat(cache_fd, name.c_str(), cache_fd, aside.c_str()) != 0) continue;
    RemoveEntryAt(cache_fd, aside);
    ::unlinkat(cache_fd, (name + ".lock").c_str(), 0);
  }
}

// Shared by the unpacking threads and keeps the first failure, since later ones may merely follow
// from it. An empty `what_` stands for no failure, so each message must have text. The getters
// other than failed() take no lock: they are for use after the threads have been joined.
class UnpackFailure {
 public:
  void set(const std::string& what, int error) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (what_.empty()) {
      what_ = what;
      error_ = error;
    }
  }
  // The book's own bytes are wrong, not the cache folder.
  void set_damage(const std::string& what_and_where, const std::string& detail) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (what_.empty()) {
      what_ = what_and_where;
      damage_detail_ = detail;
      damaged_ = true;
    }
  }
  bool damaged() const { return damaged_; }
  std::string damage_detail() const { return damage_detail_; }
  bool failed() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return !what_.empty();
  }
  std::string what() const { return what_; }
  int error() const { return error_; }

 private:
  mutable std::mutex mutex_;
  std::string what_;
  int error_ = 0;
  bool damaged_ = false;
  std::string damage_detail_;
};

// `offset` is where the chunk belongs in the unpacked file, so chunks can be written in any order.
struct PieceTask {
  size_t file = 0;
  size_t chunk = 0;
  uint64_t offset = 0;
};

// Writes every file of the pack into the empty folder `fd`; false with `failure` set.
bool UnpackInto(int fd, const RuntimePack& pack, UnpackFailure& failure) {
  const RuntimeManifest& manifest = pack.manifest;
  // Folders come sorted, parents first; mkdirat would fail for "lib/nss" if "lib" did not exist
  // yet.
  for (const std::string& folder : FoldersOf(manifest)) {
    if (::mkdirat(fd, folder.c_str(), 0700) != 0) {
      failure.set("cannot make the folder " + folder, errno);
      return false;
    }
  }
  std::vector<PieceTask> tasks;
  std::vector<std::unique_ptr<std::atomic<size_t>>> pieces_left;
  for (size_t i = 0; i < manifest.files.size(); ++i) {
    const RuntimeEntry& file = manifest.files[i];
    // Files are made here by one thread, so the tasks below merely open them. O_EXCL turns a name
    // listed twice into an error.
    FileDescriptor out(::openat(fd, file.name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                FileMode(file)));
    if (out.get() < 0) {
      failure.set("cannot make " + file.name, errno);
      return false;
    }
    // The whole size at once: a disk without room says so before anything is unpacked.
    if (file.size > 0 && ::fallocate(out.get(), 0, 0, static_cast<off_t>(file.size)) != 0 &&
        errno != EOPNOTSUPP) {
      failure.set("cannot make room for " + file.name, errno);
      return false;
    }
    // The umask may have taken bits the pack names.
    if (::fchmod(out.get(), FileMode(file)) != 0 || !out.close()) {
      failure.set("cannot make " + file.name, errno);
      return false;
    }
    // Counts the chunks of this file still to be written. An atomic cannot be moved when the
    // vector grows, hence the pointer.
    pieces_left.push_back(std::make_unique<std::atomic<size_t>>(file.chunks.size()));
    uint64_t offset = 0;
    for (size_t c = 0; c < file.chunks.size(); ++c) {
      tasks.push_back({i, c, offset});
      // Sums the sizes before it: chunks of 4, 4 and 2 MB start at 0, 4 and 8 MB.
      offset += file.chunks[c].raw_size;
    }
  }
  // The largest pieces first, so that no thread starts a big one last.
  std::stable_sort(tasks.begin(), tasks.end(), [&](const PieceTask& a, const PieceTask& b) {
    return manifest.files[a.file].chunks[a.chunk].packed_size >
           manifest.files[b.file].chunks[b.chunk].packed_size;
  });
  return RunTasks(tasks.size(), [&](size_t index) {
    // A failure seen here ends the task before it unpacks anything.
    if (failure.failed()) return false;
    const PieceTask& task = tasks[index];
    const RuntimeEntry& file = manifest.files[task.file];
    const RuntimeChunk& chunk = file.chunks[task.chunk];
    std::unique_ptr<char[]> raw(new char[chunk.raw_size]);
    // The hash is checked before the write, so damaged bytes do not reach the file. Damage is
    // recorded apart from disk errors, because advice about the cache folder would not help.
    if (!UnpackChunk(pack.pieces[task.file][task.chunk], raw.get(), chunk.raw_size) ||
        Sha256Hex(std::string_view(raw.get(), chunk.raw_size)) != chunk.sha256) {
      failure.set_damage(
          "part of the viewer it carries: " + file.name + ", piece " +
              std::to_string(task.chunk + 1) + " of " + std::to_string(file.chunks.size()),
          "that piece does not unpack to the bytes its SHA-256 names (" + chunk.sha256 + ")");
      return false;
    }
    // Each task has its own descriptor and writes at its own offset. The sync by whichever task
    // finishes last covers what the others wrote, as it acts on the file and not on one
    // descriptor.
    FileDescriptor out(::openat(fd, file.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) {
      failure.set("cannot write " + file.name, errno);
      return false;
    }
    if (const int error =
            WriteAt(out.get(), std::string_view(raw.get(), chunk.raw_size), task.offset);
        error != 0) {
      failure.set("cannot write " + file.name, error);
      return false;
    }
    // On the disk before the folder gets its name: after a crash a runtime is whole or absent.
    if (--*pieces_left[task.file] == 0 && ::fdatasync(out.get()) != 0) {
      failure.set("cannot write " + file.name, errno);
      return false;
    }
    if (!out.close()) {
      failure.set("cannot write " + file.name, errno);
      return false;
    }
    return true;
  });
}

// Sets each program's interpreter field to `loader_path` and records how it was built.
bool SetInterpreters(int fd, const RuntimePack& pack, const std::string& loader_path,
                     const ProgramLoader& loader, UnpackFailure& failure) {
  // No record is written in this case, and ReadInterpreterRecord expects none for an empty loader
  // path.
  if (loader_path.empty()) return true;
  InterpreterRecord record{loader_path, {}};
  for (const std::string& program : loader.programs) {
    const auto entry = std::find_if(pack.manifest.files.begin(), pack.manifest.files.end(),
                                    [&](const RuntimeEntry& file) { return file.name == program; });
    FileDescriptor file(::openat(fd, program.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (entry == pack.manifest.files.end() || file.get() < 0) {
      failure.set("cannot open " + program + " to name its loader", errno);
      return false;
    }
    // Read whole because the field may lie at the very end, where ReserveInterpreterSpace puts it.
    std::string bytes(static_cast<size_t>(entry->size), '\0');
    if (!ReadAt(file.get(), bytes.data(), bytes.size(), 0)) {
      failure.set("cannot read back " + program, errno);
      return false;
    }
    const auto field = FindInterpreter(bytes);
    // The NUL needs a byte. A field of 28 bytes, enough for "/lib64/ld-linux-x86-64.so.2", holds a
    // path of at most 27, too few for most cache folders.
    if (!field || field->size <= loader_path.size()) {
      failure.set(program + " has no room to name the loader " + loader_path, 0);
      return false;
    }
    // Overwrites the field in place and pads it with NULs, so the file keeps the size the manifest
    // gives and nothing of the old path remains.
    if (const int error =
            WriteAt(file.get(), InterpreterBytes(loader_path, field->size), field->offset);
        error != 0 || ::fdatasync(file.get()) != 0) {
      failure.set("cannot write " + program, error != 0 ? error : errno);
      return false;
    }
    // Keeps the path as built, from which MatchesHashes restores the bytes the pack's hashes were
    // made from.
    record.programs.push_back({program, field->offset, field->size, field->path});
  }
  if (const int error = WriteNewFile(fd, kInterpretersFile, RecordText(record), 0600); error != 0) {
    failure.set(std::string("cannot write ") + kInterpretersFile, error);
    return false;
  }
  return true;
}

// Runs after the last change to the pack's files. A write or chmod after this would alter their
// ctime, and the next start would hash them again.
bool WriteRecords(int fd, const RuntimePack& pack, UnpackFailure& failure) {
  std::string stamps;
  for (const RuntimeEntry& file : pack.manifest.files) {
    struct stat info {};
    if (::fstatat(fd, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      failure.set("cannot read back " + file.name, errno);
      return false;
    }
    stamps += Stamp(info) + '\n';
  }
  // Neither record is in the manifest, so neither has a stamp. CheckFolderAt compares the manifest
  // itself byte by byte.
  for (const auto& [name, bytes] : {std::pair{kStampsFile, std::string_view(stamps)},
                                    std::pair{kRuntimeManifestFile, pack.manifest_text}}) {
    if (const int error = WriteNewFile(fd, name, bytes, 0600); error != 0) {
      failure.set(std::string("cannot write ") + name, error);
      return false;
    }
  }
  return true;
}

// Turns the first failure into the exception the reader sees, with advice where the errno tells
// what would help: room for a full disk or quota, write access for a refusal.
[[noreturn]] void FailUnpack(const std::string& cache_folder, const RuntimePack& pack,
                             const UnpackFailure& failure) {
  if (failure.damaged()) throw DamagedBookError(failure.what(), failure.damage_detail());
  // Shifting by 20 divides by 1048576 and rounds down, so 314572800 bytes read as 300 MB.
  std::string text = "The book's runtime (" + std::to_string(RuntimeBytes(pack.manifest) >> 20) +
                     " MB) could not be unpacked into " + cache_folder + ": " + failure.what();
  // Some failures have no errno, such as a program without room for the loader's path, and are
  // recorded with 0.
  if (failure.error() != 0) text += " (" + ErrorText(failure.error()) + ")";
  text += ".";
  if (failure.error() == ENOSPC || failure.error() == EDQUOT) {
    text +=
        " Free some space there, or start the book with XDG_CACHE_HOME set to a folder "
        "that has room.";
  } else if (failure.error() == EACCES || failure.error() == EROFS || failure.error() == EPERM) {
    text +=
        " Make that folder writable, or start the book with XDG_CACHE_HOME set to a folder "
        "that you can write to.";
  }
  throw RuntimeCacheError(text);
}

// Makes each missing folder of `path` with mode 0700; the last must then be this user's folder,
// and is made writable by this user alone where it was not.
int OpenCacheFolder(const std::string& path) {
  std::string failed;
  if (const int error = CreateFolders(path, 0700, &failed); error != 0)
    throw RuntimeCacheError("The folder " + failed + " for the book's runtime cannot be made (" +
                            ErrorText(error) +
                            "). Start the book with XDG_CACHE_HOME set to a folder that you "
                            "can write to.");
  // O_NOFOLLOW concerns the last name of the path alone; a link higher up is followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !IsOurs(info)) {
    if (fd >= 0) ::close(fd);
    throw RuntimeCacheError("The folder " + path +
                            " is not a folder of yours, so the book's runtime is not kept there. "
                            "Start the book with XDG_CACHE_HOME set to a folder of your own.");
  }
  // Made by hand (or under another umask) open to others: only its owner may write in it.
  if ((info.st_mode & 022) != 0 && ::fchmod(fd, info.st_mode & 07755) != 0) {
    // Saved first, since close may change errno before the message is made.
    const int error = errno;
    ::close(fd);
    throw RuntimeCacheError("The folder " + path +
                            " is open to other users and cannot be made private (" +
                            ErrorText(error) +
                            "), so the book's runtime is not kept there. Start the book with "
                            "XDG_CACHE_HOME set to a folder of your own.");
  }
  // The caller owns the descriptor. The failing ways out above close it themselves, as no
  // FileDescriptor holds it yet.
  return fd;
}

}  // namespace

std::string RuntimeCacheFolder() {
  const std::string cache = UserCacheHome();
  if (cache.empty())
    throw RuntimeCacheError(
        "Neither XDG_CACHE_HOME nor a home folder is known, so the book's runtime has no place "
        "to be unpacked. Start the book with XDG_CACHE_HOME set to a folder of yours.");
  return cache + "/ebook";
}

// The record's presence is the answer: SetInterpreters writes it when it sets programs to the
// runtime's loader and at no other time.
bool RunsOnOwnLoader(const std::string& folder) {
  struct stat info {};
  return ::lstat((folder + "/" + kInterpretersFile).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// IsRuntimeFolderName must accept these names, or old runtimes would not be found for removal.
std::string RuntimeFolderName(const std::string& hash) {
  return "runtime-" + hash;
}

// Checks a folder given by its path, without a lock and without unpacking. It may still renew the
// stamps file when it had to hash files.
RuntimeState CheckRuntimeFolder(const std::string& folder, const RuntimePack& pack,
                                const ProgramLoader& loader) {
  const size_t slash = folder.rfind('/');
  // "runtime" alone is looked for in ".", and "/runtime" has an empty parent, which stands for
  // "/".
  const std::string parent = slash == std::string::npos ? "." : folder.substr(0, slash);
  const FileDescriptor parent_fd(
      ::open(parent.empty() ? "/" : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent_fd.get() < 0) return RuntimeState::kMissing;
  return CheckFolderAt(parent_fd.get(), folder.substr(slash + 1), pack, LoaderPath(folder, loader),
                       loader);
}

// Returns the folder of a runtime that agrees with `pack`, unpacking it first when needed, and
// throws when that cannot be done. `unpacked` in the result tells the two cases apart.
RuntimeReady EnsureRuntime(const RuntimePack& pack, const std::string& cache_folder,
                           const std::function<void()>& unpacking, const ProgramLoader& loader) {
  const FileDescriptor cache(OpenCacheFolder(cache_folder));
  const std::string name = RuntimeFolderName(pack.hash);
  RuntimeReady ready{cache_folder + "/" + name, false};
  const std::string loader_path = LoaderPath(ready.folder, loader);

  // One start at a time makes or checks this runtime; the others wait and then find it made.
  // Without locks (some network file systems) the rename below still keeps it whole.
  const FileDescriptor lock(::openat(cache.get(), (name + ".lock").c_str(),
                                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() >= 0) {
    // A signal can interrupt the wait, which is then taken up again. Any other error means going
    // on without the lock.
    while (::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }

  // The lock's time records the runtime's last use.
  if (lock.get() >= 0) ::futimens(lock.get(), nullptr);
  const RuntimeState state = CheckFolderAt(cache.get(), name, pack, loader_path, loader);
  if (state == RuntimeState::kReady) return ready;
  // Reached when the runtime must be made; a start that finds it ready returns above without
  // listing the cache folder.
  RemoveLeftovers(cache.get(), pack.hash);
  if (state == RuntimeState::kUnusable) {
    // Moving the folder frees its name at once, and the slower removal then works on the other
    // name. The process number keeps two starts from choosing the same one.
    const std::string aside = ".old-" + ShortHash(pack.hash) + "-" + std::to_string(::getpid());
    if (::renameat(cache.get(), name.c_str(), cache.get(), aside.c_str()) != 0)
      throw RuntimeCacheError("The folder " + ready.folder +
                              " is not the book's runtime and cannot be moved aside (" +
                              ErrorText(errno) + "). Remove it, then start the book again.");
    RemoveEntryAt(cache.get(), aside);
  }

  const std::string probe = ".new-" + ShortHash(pack.hash) + "-probe-" + std::to_string(::getpid());
  // Asked before anything is unpacked, with the full unpacked size, so that a folder that will not
  // do is refused early.
  if (const auto refusal =
          CacheFolderRefusal(cache.get(), cache_folder, RuntimeBytes(pack.manifest), probe))
    throw RuntimeCacheError(*refusal);

  // Tells the caller that the long part begins. It is not called for a runtime found ready, and
  // may be empty.
  if (unpacking) unpacking();
  // Made inside the cache folder so that the final rename stays on one file system, where it is a
  // single step. mkdtemp writes the chosen name over the X's in this string.
  std::string temporary = cache_folder + "/.new-" + ShortHash(pack.hash) + "-XXXXXX";
  if (::mkdtemp(temporary.data()) == nullptr) {
    UnpackFailure failure;
    failure.set("cannot make a temporary folder", errno);
    FailUnpack(cache_folder, pack, failure);
  }
  const std::string temporary_name = temporary.substr(cache_folder.size() + 1);
  UnpackFailure failure;
  {
    const FileDescriptor folder(::openat(cache.get(), temporary_name.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The steps run in a chain and stop at the first that fails, leaving the reason in `failure`.
    // The block closes the folder before it is renamed.
    if (folder.get() < 0) {
      failure.set("cannot open its temporary folder", errno);
    } else if (UnpackInto(folder.get(), pack, failure) &&
               SetInterpreters(folder.get(), pack, loader_path, loader, failure) &&
               WriteRecords(folder.get(), pack, failure) && ::fchmod(folder.get(), 0700) != 0) {
      failure.set("cannot make the folder private", errno);
    }
  }
  if (!failure.failed() &&
      ::renameat(cache.get(), temporary_name.c_str(), cache.get(), name.c_str()) != 0) {
    // Made meanwhile by a start that could not take the lock: theirs is as good as ours.
    const int error = errno;
    // A rename cannot replace a folder that has files in it, so it fails when another start was
    // first. Theirs is used if it passes the same check, and ours is removed.
    if (CheckFolderAt(cache.get(), name, pack, loader_path, loader) == RuntimeState::kReady) {
      RemoveEntryAt(cache.get(), temporary_name);
      return ready;
    }
    failure.set("cannot give the folder its name", error);
  }
  if (failure.failed()) {
    // The temporary folder goes before the exception is thrown, giving back the space it took.
    RemoveEntryAt(cache.get(), temporary_name);
    FailUnpack(cache_folder, pack, failure);
  }
  ::fsync(cache.get());
  ready.unpacked = true;
  // Left until the new runtime is in place, so a failed unpack does not cost the reader an older
  // one. `name` is passed so that this one stays.
  RemoveUnusedRuntimes(cache.get(), cache_folder, name);
  return ready;
}

}  // namespace ebook
