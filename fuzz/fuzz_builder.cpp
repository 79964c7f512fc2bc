// Arbitrary files given to the builder's list, verify and extract: they report, never crash, and
// extraction writes nothing beside its folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ebook-build/book_commands.h"
#include "fuzz_support.h"
#include "os/os_files.h"

namespace {

namespace fs = std::filesystem;

using ebook::fuzz::Check;

const fs::path& Sandbox() {
  static const fs::path sandbox = [] { return ebook::fuzz::FreshSandbox("ebook-fuzz-builder"); }();
  return sandbox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fs::path book = Sandbox() / "book";
  const fs::path out = Sandbox() / "out";
  ebook::WriteWholeFile(book.string(), std::string(reinterpret_cast<const char*>(bytes), size));
  std::ostringstream text;
  ebook::Diagnostics diagnostics;
  ebook::ListBook(book.string(), text, diagnostics);
  ebook::VerifyBook(book.string(), text, diagnostics);
  ebook::ExtractBook(book.string(), out.string(), text, diagnostics);
  for (const auto& entry : fs::directory_iterator(Sandbox())) {
    Check(entry.path() == book || entry.path() == out);
  }
  fs::remove_all(out);
  return 0;
}
