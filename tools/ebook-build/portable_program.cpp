#include "ebook-build/portable_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "ebook-build/package_licences.h"
#include "ebook-build/runtime_files.h"
#include "os/file_descriptor.h"
#include "os/os_files.h"
#include "runtime/elf_section.h"
#include "runtime/parallel_tasks.h"
#include "runtime/runtime_manifest.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"

namespace ebook {

namespace {

constexpr char kLauncherName[] = "ebook-launcher";

struct PieceJob {
  size_t file = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Reads `size` bytes at `offset` of `path`; false when the file is shorter or unreadable.
bool ReadSourcePart(const std::string& path, uint64_t offset, uint64_t size, std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  bytes.resize(size);
  return file.get() >= 0 && ReadAt(file.get(), bytes.data(), size, offset);
}

uint64_t FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw RuntimePackError("cannot read " + path + " for the runtime");
  return static_cast<uint64_t>(info.st_size);
}

// A cached piece is the hash of its packed bytes, a newline, then the bytes: a damaged entry
// is not taken.
std::string CachedPieceName(const std::string& folder, const std::string& raw_hash) {
  return folder + "/" + raw_hash + ".lzma2-x86-6";
}

bool ReadCachedPiece(const std::string& folder, const std::string& raw_hash, std::string& packed) {
  std::string entry;
  if (folder.empty() || !ReadWholeFile(CachedPieceName(folder, raw_hash), entry) ||
      entry.size() < 65 || entry[64] != '\n')
    return false;
  packed = entry.substr(65);
  return Sha256Hex(packed) == std::string_view(entry).substr(0, 64);
}

void StoreCachedPiece(const std::string& folder, const std::string& raw_hash,
                      const std::string& packed) {
  if (folder.empty()) return;
  const std::string name = CachedPieceName(folder, raw_hash);
  const std::string temporary = name + ".new-" + std::to_string(::getpid());
  // A cache that cannot be written only costs the next build its time.
  if (WriteWholeFile(temporary, Sha256Hex(packed) + "\n" + packed, 0600))
    ::rename(temporary.c_str(), name.c_str());
  else
    ::unlink(temporary.c_str());
}

}  // namespace

std::string LauncherBesideViewer(const std::string& viewer) {
  const size_t slash = viewer.rfind('/');
  return (slash == std::string::npos ? std::string(".") : viewer.substr(0, slash)) + "/" +
         kLauncherName;
}

std::string PackedPieceCacheFolder() {
  const std::string cache = UserCacheHome();
  return cache.empty() ? cache : cache + "/ebook-build/pieces";
}

bool MakePortableProgram(const std::string& viewer, const std::string& launcher,
                         const std::string& piece_cache, Bytes& program, PortableSummary& summary,
                         Diagnostics& diagnostics) {
  try {
    Bytes launcher_bytes;
    if (const int error = ReadWholeFileError(launcher, launcher_bytes); error != 0) {
      diagnostics.error(launcher,
                        "cannot read the launcher of portable books: " + FileErrorText(error));
      return false;
    }
    std::vector<RuntimeFile> files = GatherRuntimeFiles(viewer, launcher);
    AddPackageLicences(files, {viewer, launcher}, viewer, diagnostics);
    // A cache that cannot be made only costs the next build its time.
    if (!piece_cache.empty()) CreateFolders(piece_cache, 0700);

    RuntimeManifest manifest;
    std::vector<PieceJob> jobs;
    for (size_t i = 0; i < files.size(); ++i) {
      const RuntimeFile& file = files[i];
      RuntimeEntry entry;
      entry.name = file.name;
      entry.executable = file.executable;
      entry.size = file.source.empty() ? file.content.size() : FileSize(file.source);
      for (uint64_t offset = 0; offset < entry.size; offset += kRuntimeChunkBytes) {
        const uint64_t size = std::min(kRuntimeChunkBytes, entry.size - offset);
        jobs.push_back({i, offset, size});
        entry.chunks.push_back({size, 0, {}});
      }
      manifest.files.push_back(std::move(entry));
    }
    summary.raw_bytes = RuntimeBytes(manifest);

    // Each job packs one piece (or finds it packed); the pieces keep the manifest's order.
    std::vector<std::string> pieces(jobs.size());
    std::vector<RuntimeChunk*> chunks;
    for (RuntimeEntry& entry : manifest.files)
      for (RuntimeChunk& chunk : entry.chunks) chunks.push_back(&chunk);
    std::mutex mutex;
    std::string failure;
    size_t from_cache = 0;
    const bool packed = RunTasks(jobs.size(), [&](size_t index) {
      const PieceJob& job = jobs[index];
      const RuntimeFile& file = files[job.file];
      std::string raw;
      if (file.source.empty()) {
        raw = file.content.substr(job.offset, job.size);
      } else if (!ReadSourcePart(file.source, job.offset, job.size, raw)) {
        const std::lock_guard<std::mutex> hold(mutex);
        failure = "cannot read " + file.source + " for the runtime";
        return false;
      }
      const std::string hash = Sha256Hex(raw);
      std::string& piece = pieces[index];
      if (ReadCachedPiece(piece_cache, hash, piece)) {
        const std::lock_guard<std::mutex> hold(mutex);
        ++from_cache;
      } else {
        piece = PackChunk(raw);
        StoreCachedPiece(piece_cache, hash, piece);
      }
      chunks[index]->sha256 = hash;
      chunks[index]->packed_size = piece.size();
      return true;
    });
    if (!packed) {
      diagnostics.error(viewer, failure);
      return false;
    }
    const std::string manifest_text = WriteManifest(manifest);
    // What the launcher will read must read back here.
    ParseManifest(manifest_text);
    std::string section = WriteRuntimePack(manifest_text, pieces);
    for (const std::string& piece : pieces) summary.packed_bytes += piece.size();
    std::vector<std::string>().swap(pieces);
    program = AppendElfSection(launcher_bytes, kRuntimeSectionName, section);
    summary.files = files.size();
    summary.pieces = jobs.size();
    summary.pieces_from_cache = from_cache;
    summary.hash = Sha256Hex(manifest_text);
    return true;
  } catch (const RuntimeGatherError& error) {
    diagnostics.error(viewer, error.what());
  } catch (const RuntimePackError& error) {
    diagnostics.error(launcher, error.what());
  }
  return false;
}

}  // namespace ebook
