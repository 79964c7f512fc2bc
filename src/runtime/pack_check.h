#pragma once
// Whether every piece of a pack unpacks to the bytes its hash names: what a first start would
// find, checked before a reader meets it.

#include <optional>
#include <string>

#include "runtime/runtime_pack.h"

namespace ebook {

// The first file whose piece is damaged, as a sentence; nullopt when all are sound.
std::optional<std::string> RuntimePackProblem(const RuntimePack& pack);

}  // namespace ebook
