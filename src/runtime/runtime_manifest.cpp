#include "runtime/runtime_manifest.h"

#include <charconv>
#include <set>

#include "runtime/runtime_pack_error.h"

namespace ebook {

namespace {

constexpr std::string_view kFirstLine = "ebook-runtime 1";
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxPartBytes = 255;

bool IsHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Takes the next space-separated word off `line`.
std::string_view Word(std::string_view& line) {
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  return word;
}

bool Number(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

[[noreturn]] void Refuse(size_t line_number, const std::string& why) {
  throw RuntimePackError("the runtime's list of files is damaged (line " +
                         std::to_string(line_number) + ": " + why + ")");
}

}  // namespace

bool IsSafeRuntimeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/' || name.back() == '/')
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxPartBytes) return false;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    start = end + 1;
  }
  return true;
}

std::string WriteManifest(const RuntimeManifest& manifest) {
  std::string text(kFirstLine);
  text += '\n';
  for (const RuntimeEntry& file : manifest.files) {
    text += "file ";
    text += file.executable ? "755 " : "644 ";
    text += std::to_string(file.size) + ' ' + file.name + '\n';
    for (const RuntimeChunk& chunk : file.chunks) {
      text += "chunk " + std::to_string(chunk.raw_size) + ' ' + std::to_string(chunk.packed_size) +
              ' ' + chunk.sha256 + '\n';
    }
  }
  return text;
}

uint64_t RuntimeBytes(const RuntimeManifest& manifest) {
  uint64_t total = 0;
  for (const RuntimeEntry& file : manifest.files) total += file.size;
  return total;
}

RuntimeManifest ParseManifest(std::string_view text) {
  RuntimeManifest manifest;
  std::set<std::string, std::less<>> names;
  uint64_t total = 0;
  uint64_t file_left = 0;  // bytes of the current file its chunks have yet to give
  size_t line_number = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) Refuse(line_number + 1, "no end of line");
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    ++line_number;
    if (line_number == 1) {
      if (line != kFirstLine) Refuse(1, "not a runtime of this version");
      continue;
    }
    const std::string_view kind = Word(line);
    if (kind == "file") {
      if (file_left != 0) Refuse(line_number, "the file before has missing pieces");
      if (manifest.files.size() >= kMaxRuntimeFiles) Refuse(line_number, "too many files");
      const std::string_view mode = Word(line);
      const std::string_view size_text = Word(line);
      RuntimeEntry file;
      if (mode != "755" && mode != "644") Refuse(line_number, "unknown mode");
      file.executable = mode == "755";
      if (!Number(size_text, file.size) || file.size > kMaxRuntimeBytes - total)
        Refuse(line_number, "a size out of bounds");
      if (!IsSafeRuntimeName(line)) Refuse(line_number, "a name that leaves the folder");
      if (!names.emplace(line).second) Refuse(line_number, "a name given twice");
      file.name = std::string(line);
      total += file.size;
      file_left = file.size;
      manifest.files.push_back(std::move(file));
    } else if (kind == "chunk") {
      if (manifest.files.empty() || file_left == 0) Refuse(line_number, "a piece of no file");
      RuntimeChunk chunk;
      if (!Number(Word(line), chunk.raw_size) || !Number(Word(line), chunk.packed_size) ||
          chunk.raw_size == 0 || chunk.raw_size > kMaxRuntimeChunkBytes ||
          chunk.raw_size > file_left || chunk.packed_size == 0 ||
          chunk.packed_size > kMaxRuntimeChunkBytes + (kMaxRuntimeChunkBytes >> 4))
        Refuse(line_number, "a piece size out of bounds");
      if (!IsHexDigest(line)) Refuse(line_number, "a damaged hash");
      chunk.sha256 = std::string(line);
      file_left -= chunk.raw_size;
      manifest.files.back().chunks.push_back(std::move(chunk));
    } else {
      Refuse(line_number, "an unknown line");
    }
  }
  if (line_number == 0) Refuse(1, "empty");
  if (file_left != 0) Refuse(line_number, "the last file has missing pieces");
  // A file may not stand where another one needs a folder.
  for (const RuntimeEntry& file : manifest.files) {
    for (size_t slash = file.name.find('/'); slash != std::string::npos;
         slash = file.name.find('/', slash + 1)) {
      if (names.count(std::string_view(file.name).substr(0, slash)) != 0)
        Refuse(0, "a file stands where a folder must be: " + file.name.substr(0, slash));
    }
  }
  return manifest;
}

}  // namespace ebook
