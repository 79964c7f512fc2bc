/*
 * Unpacks a compiled HTML help file into an import target and builds the book's title, home page
 * and contents from it. ImportChm first checks the header's offsets and lengths, then lets chmlib
 * list the files and retrieves them one by one. Pages and other content go to the target, while
 * #SYSTEM and the sitemaps stay in memory, as they are read only after the loop to find the
 * contents and the index. A file that cannot be opened or has a damaged header throws; a single
 * entry that fails is reported and skipped.
 */
#include "ebook-build/import/chm_import.h"

#include <chm_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ebook-build/import/href_path.h"
#include "ebook-build/import/nav_contents.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/import/source_folder.h"
#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"

namespace ebook {

namespace {

// 4 GiB, the limit for all files retrieved from one help file together.
constexpr uint64_t kMaxChmTotalBytes = uint64_t{4} << 30;

// Reads an unsigned number stored lowest byte first: the bytes 34 12 give 0x1234. The caller must
// make sure that at + size lies within `bytes`, as nothing is checked here; `size` is at most 8.
uint64_t ReadLittle(std::string_view bytes, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

struct ChmClose {
  void operator()(chmFile* file) const { chm_close(file); }
};

struct Listed {
  std::string name;  // without the leading "/"
  uint64_t length = 0;
};

// Called by chmlib for each entry; `context` is the vector that ImportChm passes to chm_enumerate.
// Names ending in "/" are folders and are left out, since only files are retrieved.
int ListOne(chmFile*, chmUnitInfo* unit, void* context) {
  auto* listed = static_cast<std::vector<Listed>*>(context);
  const std::string path(unit->path, strnlen(unit->path, CHM_MAX_PATHLEN));
  if (!path.empty() && path.back() != '/')
    listed->push_back({path.front() == '/' ? path.substr(1) : path, unit->length});
  return CHM_ENUMERATOR_CONTINUE;
}

// What #SYSTEM says: its records are a 16-bit code, a 16-bit length and that many bytes.
struct SystemFile {
  Bytes contents_file, index_file, default_topic, title;
};

SystemFile ReadSystemFile(std::string_view bytes) {
  SystemFile system;
  size_t at = 4;  // the version
  // Each turn needs the four bytes of a record's head. A record whose length runs past the end
  // stops the reading, and what was found before it is kept.
  while (at + 4 <= bytes.size()) {
    const auto code = ReadLittle(bytes, at, 2);
    const auto length = ReadLittle(bytes, at + 2, 2);
    at += 4;
    if (length > bytes.size() - at) break;
    Bytes text(bytes.substr(at, length));
    // The text ends at its first NUL; without one the whole record is taken.
    text = text.substr(0, text.find('\0'));
    at += length;
    Bytes* slot = code == 0   ? &system.contents_file
                  : code == 1 ? &system.index_file
                  : code == 2 ? &system.default_topic
                  : code == 3 ? &system.title
                              : nullptr;
    // The first record of a code that holds text wins; later ones do not replace it.
    if (slot != nullptr && slot->empty()) *slot = text;
  }
  return system;
}

// Makes text fit for element content and for attribute values in double quotes, as the index page
// writes them; a single quote is not escaped.
Bytes EscapeHtml(std::string_view text) {
  Bytes out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

bool IsChmFile(const std::string& path) {
  return FileBeginsWith(path, "ITSF");
}

// Returns what is wrong with the header, or nothing when its numbers fit the file. The checks
// build on each other: each offset is proved to lie inside the file before anything is read
// through it.
std::optional<std::string> ChmHeaderProblem(std::string_view file) {
  if (file.size() < 0x58 || file.substr(0, 4) != "ITSF")
    return "the file is shorter than its header";
  const uint64_t header_length = ReadLittle(file, 8, 4);
  if (header_length < 0x58 || header_length > file.size()) return "the header's length is wrong";
  // Two section entries, each an 8-byte offset and an 8-byte length. The second ends at 0x58,
  // which is why the header must be at least that long.
  for (const size_t entry : {size_t{0x38}, size_t{0x48}}) {
    const uint64_t offset = ReadLittle(file, entry, 8);
    const uint64_t length = ReadLittle(file, entry + 8, 8);
    // Comparing with what remains after the offset avoids offset + length, which could wrap around
    // for huge values.
    if (offset > file.size() || length > file.size() - offset)
      return "a header section reaches past the file's end (" + std::to_string(file.size()) +
             " bytes)";
  }
  const uint64_t directory = ReadLittle(file, 0x48, 8);
  const uint64_t directory_length = ReadLittle(file, 0x50, 8);
  // At least 0x54 bytes also cover the directory fields read below, the last of which ends at
  // 0x30.
  if (directory_length < 0x54 || file.substr(directory, 4) != "ITSP")
    return "the directory header is missing";
  const uint64_t itsp_length = ReadLittle(file, directory + 8, 4);
  const uint64_t chunk_size = ReadLittle(file, directory + 0x10, 4);
  const uint64_t chunks = ReadLittle(file, directory + 0x2C, 4);
  // The order matters: the first test keeps the subtraction from wrapping and the second keeps the
  // division from dividing by zero. A directory of 0x1054 bytes with a header of 0x54 has room for
  // one chunk of 0x1000, so a count of 2 is refused.
  if (itsp_length > directory_length || chunk_size == 0 || chunk_size > (1u << 20) ||
      chunks > (directory_length - itsp_length) / chunk_size) {
    return "the directory's " + std::to_string(chunks) + " chunks of " +
           std::to_string(chunk_size) + " bytes do not fit its " +
           std::to_string(directory_length) + " bytes";
  }
  return std::nullopt;
}

// Rewrites links that name a help file and a path in it into relative ones. In the page
// "a/b/c.htm", two folders deep, "ms-its:x.chm::/d/e.htm" becomes "../../d/e.htm".
Bytes RelativeHelpLinks(std::string_view html, std::string_view page_path) {
  const size_t depth = static_cast<size_t>(std::count(page_path.begin(), page_path.end(), '/'));
  Bytes up;
  for (size_t i = 0; i < depth; ++i) up += "../";
  // Searched in place of `html` so that the schemes match in any case. Offsets found here are used
  // on `html`, so both must have the same length.
  const Bytes lowered = LowerAsciiLetters(html);
  Bytes out;
  size_t at = 0;
  for (;;) {
    const size_t its = lowered.find("ms-its:", at);
    const size_t store = lowered.find("mk:@msitstore:", at);
    // npos is the largest value, so the minimum is the nearer match, and npos only when neither
    // scheme is left.
    const size_t found = std::min(its, store);
    if (found == Bytes::npos) break;
    // The link ends where its attribute value does.
    const size_t end = lowered.find_first_of("\"' >", found);
    const size_t stop = end == Bytes::npos ? html.size() : end;
    const size_t inner = lowered.find("::", found);
    out.append(html.substr(at, found - at));
    // A "::" beyond the link's end belongs to later text, not to this link.
    if (inner == Bytes::npos || inner > stop) {
      out.append(html.substr(found, stop - found));  // another help file: left as it is
    } else {
      std::string_view target = html.substr(inner + 2, stop - inner - 2);
      while (!target.empty() && (target.front() == '/' || target.front() == '\\'))
        target.remove_prefix(1);
      out += up;
      out.append(target);
    }
    at = stop;
  }
  out.append(html.substr(at));
  return out;
}

ImportedBook ImportChm(const std::string& path, ImportTarget& target, Diagnostics& diagnostics,
                       uint64_t max_file_bytes) {
  {
    // The bytes are needed for the header check alone; the block frees them before chmlib opens
    // the file by its path.
    Bytes file;
    if (const int error = ReadWholeFileError(path, file); error != 0)
      throw ImportError(path + ": cannot read the file: " + FileErrorText(error));
    if (const auto problem = ChmHeaderProblem(file))
      throw ImportError(path + ": a damaged compiled HTML help file: " + *problem);
  }
  std::unique_ptr<chmFile, ChmClose> chm(chm_open(path.c_str()));
  if (!chm) throw ImportError(path + ": chmlib cannot open it as a compiled HTML help file");

  std::vector<Listed> listed;
  if (chm_enumerate(chm.get(), CHM_ENUMERATE_ALL, ListOne, &listed) == 0)
    diagnostics.warning(path, "its directory could not be read to the end");

  std::map<Bytes, Bytes> own;  // the help file's own files (#SYSTEM, sitemaps), by name
  // Compression lets a small help file claim any length: each file and all of them are bounded.
  uint64_t retrieved = 0;
  // Returns a listed file's bytes, or nothing after reporting an error. Both limits are tested
  // before the buffer is allocated, as the length is only what the directory claims.
  const auto retrieve = [&](const std::string& name, uint64_t length) -> std::optional<Bytes> {
    // With 3 GiB retrieved, a file of 2 GiB is more than the 1 GiB left and is refused. The
    // minimum keeps the subtraction from going below zero.
    if (length > kMaxChmTotalBytes - std::min(retrieved, kMaxChmTotalBytes)) {
      diagnostics.error(path, "'" + name + "' and the files before it are more than " +
                                  std::to_string(kMaxChmTotalBytes >> 30) + " GiB together");
      return std::nullopt;
    }
    if (length > max_file_bytes) {
      diagnostics.error(path, "'" + name + "' is " + std::to_string(length >> 20) +
                                  " MiB, more than one file may take");
      return std::nullopt;
    }
    chmUnitInfo unit;
    if (chm_resolve_object(chm.get(), ("/" + name).c_str(), &unit) != CHM_RESOLVE_SUCCESS) {
      diagnostics.error(path, "'" + name + "' is listed but cannot be found");
      return std::nullopt;
    }
    Bytes bytes(static_cast<size_t>(length), '\0');
    const LONGINT64 got =
        length == 0
            ? 0
            : chm_retrieve_object(chm.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()),
                                  0, static_cast<LONGINT64>(length));
    // A short read counts as a failure, so no file is passed on with a tail of zero bytes.
    if (got < 0 || static_cast<uint64_t>(got) != length) {
      diagnostics.error(path, "'" + name + "' cannot be read: " + std::to_string(got) + " of " +
                                  std::to_string(length) + " bytes");
      return std::nullopt;
    }
    retrieved += length;
    return bytes;
  };

  for (const Listed& each : listed) {
    const bool special = each.name.empty() || each.name.front() == '#' ||
                         each.name.front() == '$' || each.name.substr(0, 2) == "::";
    const Bytes lower = LowerAsciiLetters(each.name);
    const bool sitemap = lower.size() > 4 && (lower.substr(lower.size() - 4) == ".hhc" ||
                                              lower.substr(lower.size() - 4) == ".hhk");
    // Of the help file's internal entries only #SYSTEM is of use; the others are not even
    // retrieved.
    if (special && each.name != "#SYSTEM") continue;
    std::optional<Bytes> bytes = retrieve(each.name, each.length);
    if (!bytes) continue;
    if (special || sitemap) {
      own.emplace(each.name, std::move(*bytes));
      continue;
    }
    if (IsHtmlPageName(each.name)) *bytes = RelativeHelpLinks(*bytes, each.name);
    target.write(each.name, *bytes, path + ": " + each.name, diagnostics);
  }

  const SystemFile system = own.count("#SYSTEM") ? ReadSystemFile(own["#SYSTEM"]) : SystemFile{};
  // Looks for the name given by #SYSTEM first, then takes the first sitemap with the extension in
  // name order. So a missing or wrong #SYSTEM entry still finds a sitemap.
  const auto sitemap_named = [&](Bytes name, std::string_view extension) -> const Bytes* {
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    if (auto found = own.find(name); !name.empty() && found != own.end()) return &found->second;
    for (const auto& [file, bytes] : own) {
      const Bytes lower = LowerAsciiLetters(file);
      if (lower.size() > 4 && lower.substr(lower.size() - 4) == extension) return &bytes;
    }
    return nullptr;
  };

  ImportedBook book;
  book.title = system.title;
  if (const auto resolved = ResolveHref("", system.default_topic)) book.home = resolved->path;
  if (const Bytes* hhc = sitemap_named(system.contents_file, ".hhc")) {
    const size_t list = FindList(*hhc);
    if (list != Bytes::npos) {
      size_t end = 0;
      book.contents =
          NavContents(ReadNavList(*hhc, list, end), "", path + ": contents", diagnostics);
    }
  } else {
    diagnostics.warning(path, "holds no contents sitemap (.hhc): the book gets no contents");
  }
  if (const Bytes* hhk = sitemap_named(system.index_file, ".hhk")) {
    const size_t list = FindList(*hhk);
    size_t end = 0;
    const std::vector<NavItem> terms =
        list == Bytes::npos ? std::vector<NavItem>() : ReadNavList(*hhk, list, end);
    // The index becomes a page of its own, with nesting shown as a margin: a term of depth 2 is
    // set in by 4em. Terms whose link does not resolve stay as plain text.
    if (!terms.empty()) {
      Bytes page =
          "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Index</title>"
          "</head><body><h1>Index</h1>\n<ul>\n";
      for (const NavItem& term : terms) {
        const auto resolved = ResolveHref("", term.href);
        page += "<li style=\"margin-left:" + std::to_string(term.depth * 2) + "em\">";
        if (resolved) {
          page += "<a href=\"" + EscapeHtml(HrefReference(*resolved)) + "\">" +
                  EscapeHtml(term.caption) + "</a>";
        } else {
          page += EscapeHtml(term.caption);
        }
        page += "</li>\n";
      }
      page += "</ul></body></html>\n";
      Bytes name = "help-index.html";
      // Must run after the files are written, so that a page of the same name in the help file is
      // seen; the next name tried is "help-index-2.html".
      for (int n = 2; target.holds(name); ++n) name = "help-index-" + std::to_string(n) + ".html";
      if (target.write(name, page, path + ": index", diagnostics)) {
        OutlineEntry entry;
        entry.caption = "Index";
        entry.page = name;
        book.contents.push_back(entry);
      }
    }
  }
  // Without a title in #SYSTEM, the home page's own title serves. It is read back from the
  // target's folder, so the pages must have been written by now; if it cannot be read, the title
  // stays empty.
  if (book.title.empty() && !book.home.empty()) {
    if (Bytes html; ReadWholeFileError(target.root() + "/" + book.home, html) == 0)
      book.title = PageTitle(html).value_or("");
  }
  return book;
}

}  // namespace ebook
