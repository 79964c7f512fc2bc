/*
 * Unpacks a pack's chunks in memory on several threads and compares each with its hash, stopping
 * early at the first damage. Nothing is written to disk.
 */
#include "runtime/pack_check.h"

#include <memory>
#include <mutex>
#include <vector>

#include "runtime/parallel_tasks.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"

namespace ebook {

std::optional<std::string> RuntimePackProblem(const RuntimePack& pack) {
  struct Piece {
    size_t file;
    size_t chunk;
  };
  // One flat list of file and chunk numbers lets the threads share the chunks of a single large
  // file.
  std::vector<Piece> pieces;
  for (size_t f = 0; f < pack.manifest.files.size(); ++f)
    for (size_t c = 0; c < pack.manifest.files[f].chunks.size(); ++c) pieces.push_back({f, c});
  std::mutex mutex;
  std::optional<std::string> problem;
  RunTasks(pieces.size(), [&](size_t index) {
    const Piece& piece = pieces[index];
    const RuntimeEntry& file = pack.manifest.files[piece.file];
    const RuntimeChunk& chunk = file.chunks[piece.chunk];
    std::unique_ptr<char[]> raw(new char[chunk.raw_size]);
    if (UnpackChunk(pack.pieces[piece.file][piece.chunk], raw.get(), chunk.raw_size) &&
        Sha256Hex(std::string_view(raw.get(), chunk.raw_size)) == chunk.sha256)
      return true;
    const std::lock_guard<std::mutex> hold(mutex);
    // Threads may fail together; the first to take the lock is reported, which need not be the
    // earliest in the manifest.
    if (!problem)
      problem = "piece " + std::to_string(piece.chunk + 1) + " of " + file.name +
                " does not unpack to its hash";
    return false;
  });
  return problem;
}

}  // namespace ebook
