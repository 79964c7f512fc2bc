/*
 * Puts fixtures on disk or builds them as byte strings, then runs the builder and reads back what
 * it made. A test usually fills a TempFolder through WriteFiles, calls RunBuilder on paths in it,
 * and checks the exit code, the captured text and the files left behind. File helpers throw when a
 * read or write fails, so a broken fixture stops the test instead of looking like a wrong result.
 * The binary makers write their headers field by field, low byte first, and give the same bytes on
 * each call.
 */
#include "builder_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "ebook-build/viewer_program.h"
#include "os/os_files.h"
#include "units/archive_image.h"
#include "units/memory_stream.h"

namespace ebook::testing_support {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp replaces the six X characters in place, so it gets a writable copy ending in a null
  // byte. The pattern itself stays unchanged for the error message.
  std::string pattern = SystemTempPath() + "/ebook-builder-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = name.data();
}

TempFolder::~TempFolder() {
  RemoveTree(path_);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  if (!WriteWholeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

void WriteFiles(const std::string& folder, const FolderFiles& files) {
  for (const auto& [relative, content] : files) WriteFile(folder + "/" + relative, content);
}

Bytes ReadFile(const std::string& path) {
  Bytes bytes;
  if (!ReadWholeFile(path, bytes)) throw std::runtime_error("cannot read " + path);
  return bytes;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> files;
  // The iterator's order is unspecified, hence the sort below. Only regular files are listed, so
  // an empty subfolder leaves no trace in the result.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// Low byte first: 0x1234 becomes 34 12. Bits above the lowest sixteen are dropped, which Put32
// relies on when it splits a value into halves.
void Put16(Bytes& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Put64(Bytes& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value & 0xFFFFFFFF));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

}  // namespace

Bytes MakeBmp(int width, int height, int bits) {
  const uint32_t palette = bits <= 8 ? (1u << bits) * 4 : 0;
  // Rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits; (72 + 31) /
  // 32 gives 3 words, so 12 bytes instead of 9.
  const uint32_t row = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  const uint32_t offset = 14 + 40 + palette;
  Bytes out = "BM";
  Put32(out, offset + pixels);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);  // no compression
  Put32(out, pixels);
  Put32(out, 2835);
  Put32(out, 2835);
  // Zero colours used means a full palette, which is why the palette above has 1 << bits entries
  // of four bytes: 1024 bytes at 8 bits.
  Put32(out, 0);
  Put32(out, 0);
  out += Bytes(palette, '\x40');
  // The cast keeps the low byte, so the pattern wraps; row padding is filled with it too.
  for (uint32_t i = 0; i < pixels; ++i) out += static_cast<char>(i * 7);
  return out;
}

Bytes MakeElf(uint16_t type, std::string_view content) {
  constexpr uint32_t kHeaderSize = 64;
  constexpr uint32_t kSegmentHeaderSize = 56;
  const uint64_t size = kHeaderSize + kSegmentHeaderSize + content.size();
  Bytes out("\177ELF\2\1\1", 7);  // 64-bit, little-endian, version 1
  // Nine zero bytes bring the identification to the 16 bytes that the ELF header reserves for it.
  out += Bytes(9, '\0');
  Put16(out, type);
  Put16(out, 62);  // x86-64
  Put32(out, 1);
  Put64(out, type == 1 ? 0 : 0x401000);  // entry
  Put64(out, kHeaderSize);               // program headers
  Put64(out, 0);                         // no section headers
  Put32(out, 0);
  Put16(out, kHeaderSize);
  Put16(out, kSegmentHeaderSize);
  Put16(out, 1);
  Put16(out, 64);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 1);  // a loadable segment
  Put32(out, 5);  // read and execute
  Put64(out, 0);
  Put64(out, 0x400000);
  Put64(out, 0x400000);
  // Size in the file and size in memory are equal, so the loaded segment has no zero-filled tail
  // beyond the content.
  Put64(out, size);
  Put64(out, size);
  Put64(out, 0x1000);
  out += content;
  return out;
}

Bytes MakeFakeViewer() {
  return MakeElf(2, "fake viewer program " + ViewerMarker() + "\n");
}

// Command line tests expect this folder to build with 0 errors and 0 warnings, so additions must
// keep it that way. Some names differ in case on purpose of coverage: index.htm links to
// guide/reading.htm while the file is guide/Reading.htm, and the outline names INDEX.HTM. The
// outline also has a comment, a blank line, a heading without a page and a tab in its indentation.
FolderFiles SampleFolder() {
  return {
      {"book.ini",
       "[cSettings]\r\nDATA=1111111111000001000000000000201110\r\nhome=index.htm\r\n\r\n"
       "[cInfo]\r\ntitle=Test Book\r\n\r\n[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n"},
      {"toc.txt",
       "# outline\r\nWelcome | index.htm\r\nGuide\r\n    Reading | guide/Reading.htm\r\n"
       "\r\n    Deeper\r\n    \tStyle | style.css\r\nLast | INDEX.HTM\r\n"},
      {"index.htm",
       "<html><head><title>Welcome</title><link rel=stylesheet href=\"style.css\"></head>"
       "<body><a href=\"guide/reading.htm\">read</a></body></html>"},
      {"style.css", "body { color: black; }"},
      {"guide/Reading.htm",
       "<html><body><img src=\"../pictures/a.png\"><a href=\"../index.htm#top\">home</a>"
       "</body></html>"},
      {"pictures/a.png", "\x89PNG fake picture bytes"},
      {"splash/picture.bmp", MakeBmp(4, 2)},
      {"splash/seconds.txt", "2\n"},
      {"toolbar/logo.bmp", MakeBmp(3, 3, 8)},
      {"toolbar/back.bmp", MakeBmp(2, 2)},
      {"toolbar/content.bmp", MakeBmp(5, 1)},
  };
}

// The arguments start with the command or an option, without a program name.
RunResult RunBuilder(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.code = RunEbookBuild(args, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::vector<std::string> BuiltContents(const std::string& book) {
  const ArchiveImage image(testing_support::ReadFile(book));
  Bytes stream_bytes;
  image.get_record("XTOC.KUVE", stream_bytes);
  MemoryStream stream;
  StringToStream(stream_bytes, stream);
  TocTree tree;
  LoadTree(stream, tree);
  std::vector<std::string> lines;
  // A stack replaces recursion. Siblings are pushed last to first, so the first one is popped next
  // and its children come out before its next sibling. The raw pointers stay valid because the
  // tree outlives the loop and is not changed.
  std::vector<std::pair<const TocNode*, int>> pending;
  for (auto it = tree.top_level.rbegin(); it != tree.top_level.rend(); ++it)
    pending.emplace_back(it->get(), 0);
  while (!pending.empty()) {
    // The pair is copied; a reference would dangle after pop_back.
    const auto [node, depth] = pending.back();
    pending.pop_back();
    // A node without a page gives an empty last part, as in "0 Heading | " with its trailing
    // space.
    lines.push_back(std::to_string(depth) + " " + node->caption + " | " +
                    TocPageName(node->data).value_or(""));
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      pending.emplace_back(it->get(), depth + 1);
  }
  return lines;
}

}  // namespace ebook::testing_support
