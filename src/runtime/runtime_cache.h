#pragma once
// The reader's cache of unpacked runtimes: <cache>/ebook/runtime-<hash>, one folder per runtime,
// shared by every book that carries the same one. A folder is made whole in a private temporary
// folder and renamed into place, so a name that exists was complete when it was made; it is
// used only while it is this user's, mode 0700, and holds exactly the pack's files unchanged.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/runtime_pack.h"

namespace ebook {

class RuntimeCacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where runtimes are kept: $XDG_CACHE_HOME/ebook when that is an absolute path, otherwise
// $HOME/.cache/ebook. Throws RuntimeCacheError when neither is known.
std::string RuntimeCacheFolder();

// The name of a pack's folder inside the cache folder.
std::string RuntimeFolderName(const std::string& hash);

// The runtime's own loader, for its programs to run on instead of the one they name (a reader's
// machine whose C library is too old for them). Their interpreter fields are set to its path
// when the runtime is unpacked, after every byte was checked; what was changed is recorded in the
// folder, and a folder whose programs name another loader than the one wanted is made again.
struct ProgramLoader {
  std::string loader;                 // inside the runtime folder; empty: the programs as built
  std::vector<std::string> programs;  // inside the runtime folder
};

// Whether the programs of the unpacked runtime at `folder` were set to run on its own loader.
bool RunsOnOwnLoader(const std::string& folder);

enum class RuntimeState {
  kReady,     // this pack's runtime, this user's, unchanged
  kMissing,   // nothing of that name
  kUnusable,  // something else: incomplete, altered, another user's, a link, other modes
};

// Checks the folder `folder` against `pack`. Each file's identity and times were recorded when
// it was made; when they still agree nothing is read, otherwise every byte is checked against the
// pack's hashes (and, when all agree, the record is renewed).
RuntimeState CheckRuntimeFolder(const std::string& folder, const RuntimePack& pack,
                                const ProgramLoader& loader = {});

struct RuntimeReady {
  std::string folder;
  bool unpacked = false;  // made by this call
};

// The pack's runtime folder in `cache_folder` (made with mode 0700 where missing, no longer
// writable by others where it was), unpacked from the pack when it is missing or unusable, and
// only into a folder that can take it (cache_folder_checks.h). Starts at the same time wait for
// each other; an unusable folder is moved aside and removed. Each start records its use on the
// runtime's lock; after an unpacking, the cache's other runtimes that no start has used for 60
// days, and from which no program runs, are removed. Throws RuntimeCacheError, leaving no folder of
// the runtime's name behind (a full disk included), and DamagedBookError when a piece of the pack
// does not unpack to the bytes its hash names. `unpacking` is called once, just before an unpacking
// begins (the launcher shows the reader that the first start takes a moment).
RuntimeReady EnsureRuntime(const RuntimePack& pack, const std::string& cache_folder,
                           const std::function<void()>& unpacking = {},
                           const ProgramLoader& loader = {});

}  // namespace ebook
