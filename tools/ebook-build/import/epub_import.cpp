/*
 * Unpacks an EPUB into the book folder and works out its title, author, first page and contents.
 * ImportEpub refuses encrypted books and finds the package document before it writes a page, then
 * copies the entries through the ImportTarget. Only after that does it read the package's
 * metadata, manifest and spine, because the spine and the navigation document are checked against
 * what the target holds. Contents come from the first source that yields entries: the EPUB 3
 * navigation document, the NCX read by ReadNcxNavMap, or the spine's page titles. The XML is
 * scanned tag by tag with ForEachTag instead of being parsed into a tree, so callers keep their
 * own state between tags.
 */
#include "ebook-build/import/epub_import.h"

#include <map>
#include <set>

#include "ebook-build/import/href_path.h"
#include "ebook-build/import/markup_tags.h"
#include "ebook-build/import/nav_contents.h"
#include "ebook-build/import/nav_list.h"
#include "ebook-build/import/source_folder.h"
#include "ebook-build/page_title.h"
#include "ebook-build/toc_outline.h"
#include "ebook-build/toc_outline_writer.h"
#include "os/os_files.h"

namespace ebook {

namespace {

// Font obfuscation (IDPF and Adobe): the font is scrambled with the book's identifier, not
// locked to a reader.
bool IsFontObfuscation(std::string_view algorithm) {
  return algorithm == "http://www.idpf.org/2008/embedding" ||
         algorithm == "http://ns.adobe.com/pdf/enc#RC";
}

struct ManifestItem {
  Bytes path;  // in the container
  Bytes media_type;
  Bytes properties;
};

// Calls `each` for every tag of the document, comments passed over.
template <typename Each>
void ForEachTag(std::string_view xml, Each each) {
  for (size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    if (xml.substr(at, 4) == "<!--") {
      const size_t close = xml.find("-->", at);
      if (close == std::string_view::npos) return;
      // The search resumes behind the comment's end, so tags inside a comment are not reported. An
      // unclosed comment ends the scan.
      at = close;
      continue;
    }
    if (const std::optional<Tag> tag = ReadTag(xml, at)) {
      each(*tag);
      // The loop searches from at + 1, so stepping back by one lets it find a tag that follows
      // directly. In "<a><b>" the first tag ends at 3, at becomes 2 and the next search starts at
      // 3. Where ReadTag gives nothing, the scan just moves on to the next '<'.
      at = tag->end - 1;
    }
  }
}

// Character references are undone here so that values can be compared with zip names and ids:
// "a&amp;b.html" becomes "a&b.html".
Bytes XmlAttribute(const Tag& tag, std::string_view name) {
  return UndoCharacterReferences(Attribute(tag.text, name));
}

// Matches whole words between spaces. "nav" is found in "scripted nav" (starts at 9, ends at 12,
// the text's size) but not in "navigation", where an "i" follows.
bool HasWord(std::string_view words, std::string_view word) {
  size_t at = 0;
  while ((at = words.find(word, at)) != std::string_view::npos) {
    const bool starts = at == 0 || words[at - 1] == ' ';
    const size_t end = at + word.size();
    if (starts && (end == words.size() || words[end] == ' ')) return true;
    at = end;
  }
  return false;
}

}  // namespace

bool IsZipFile(const std::string& path) {
  return FileBeginsWith(path, std::string_view("PK\x03\x04", 4));
}

// Keeps a stack of open navPoints and appends each to the flat result once, parent before child,
// with the nesting held in depth alone.
std::vector<NavItem> ReadNcxNavMap(std::string_view ncx) {
  std::vector<NavItem> items;
  // The navPoints open around the position; each one's entry is made once its label is read.
  struct Open {
    NavItem item;
    bool made = false;
  };
  std::vector<Open> open;
  bool in_map = false;
  bool in_label_text = false;
  size_t text_begin = 0;
  const auto make = [&](Open& point) {
    if (point.made) return;
    point.made = true;
    // The first entry gets depth 0, and a later one at most one level more than the entry before
    // it.
    const int deepest = items.empty() ? 0 : items.back().depth + 1;
    point.item.depth = std::min(point.item.depth, deepest);
    items.push_back(point.item);
  };
  ForEachTag(ncx, [&](const Tag& tag) {
    const std::string_view name = tag.local_name();
    if (name == "navmap") {
      in_map = !tag.closing;
      return;
    }
    if (!in_map) return;
    if (name == "navpoint") {
      // The enclosing point is entered before its first child, and a closing one before it is
      // popped, even if no content tag came. Without this a heading without a link would be lost
      // or land behind its children. Label or content tags that come after it was made are
      // ignored.
      if (!open.empty()) make(open.back());
      if (tag.closing) {
        if (!open.empty()) open.pop_back();
      } else {
        Open point;
        // The depth is the number of points already open, so 0 at the top. The cap lies one past
        // the limit, which still marks the entry as too deep.
        point.item.depth = std::min<int>(static_cast<int>(open.size()), kMaxOutlineDepth + 1);
        open.push_back(point);
      }
    } else if (name == "text" && !open.empty() && !open.back().made) {
      if (!tag.closing) {
        in_label_text = true;
        text_begin = tag.end;
      } else if (in_label_text) {
        in_label_text = false;
        // The first label with visible text wins; an empty one leaves room for a later one.
        if (open.back().item.caption.empty()) {
          open.back().item.caption = CollapseBlanks(
              UndoCharacterReferences(ncx.substr(text_begin, tag.begin - text_begin)));
        }
      }
    } else if (name == "content" && !tag.closing && !open.empty() && !open.back().made) {
      open.back().item.href = XmlAttribute(tag, "src");
      // The content tag completes the point, so its label has to come before it.
      make(open.back());
    }
  });
  // Points left open by a document that ends early are still entered, outermost first.
  for (Open& point : open) make(point);
  return items;
}

ImportedBook ImportEpub(const std::string& path, ImportTarget& target, Diagnostics& diagnostics,
                        ZipLimits limits) {
  ZipArchive zip(path, limits);
  const auto read_named = [&](std::string_view name) -> std::optional<Bytes> {
    const ZipEntry* entry = zip.find(name);
    if (entry == nullptr) return std::nullopt;
    return zip.read(*entry);
  };
  const std::string drm = ": the book is encrypted (DRM); only books without DRM can be imported";
  if (zip.find("META-INF/rights.xml")) throw ImportError(path + drm + " (META-INF/rights.xml)");
  std::set<Bytes> obfuscated;
  if (const std::optional<Bytes> encryption = read_named("META-INF/encryption.xml")) {
    Bytes algorithm;
    // Each cipher reference is judged by the encryption method read last before it. Either of the
    // two font algorithms only marks the file to be left out; another algorithm refuses the whole
    // book.
    ForEachTag(*encryption, [&](const Tag& tag) {
      if (tag.closing) return;
      if (tag.local_name() == "encryptionmethod") algorithm = XmlAttribute(tag, "algorithm");
      if (tag.local_name() != "cipherreference") return;
      // Escapes are undone because the set is later looked up by zip entry name.
      const Bytes uri = UndoPercentEscapes(XmlAttribute(tag, "uri"));
      if (!IsFontObfuscation(algorithm)) throw ImportError(path + drm + " (" + uri + ")");
      obfuscated.insert(uri);
    });
  }
  // The zip format's own per-entry encryption is a separate mark that encryption.xml need not
  // mention.
  for (const ZipEntry& entry : zip.entries()) {
    if (entry.encrypted) throw ImportError(path + drm + " (" + entry.name + ")");
  }

  const std::optional<Bytes> container = read_named("META-INF/container.xml");
  if (!container) {
    throw ImportError(path + ": a zip file, but not an EPUB: it has no META-INF/container.xml");
  }
  Bytes opf_path;
  ForEachTag(*container, [&](const Tag& tag) {
    // Only the first rootfile with a path counts; further renditions are ignored.
    if (opf_path.empty() && !tag.closing && tag.local_name() == "rootfile")
      opf_path = XmlAttribute(tag, "full-path");
  });
  const std::optional<Bytes> opf = opf_path.empty() ? std::nullopt : read_named(opf_path);
  if (!opf) {
    throw ImportError(
        path + ": META-INF/container.xml names " +
        (opf_path.empty() ? "no package document" : "'" + opf_path + "', which the EPUB lacks"));
  }
  const std::string opf_place = path + ": " + opf_path;

  for (const ZipEntry& entry : zip.entries()) {
    if (entry.folder || entry.name == "mimetype" || entry.name.rfind("META-INF/", 0) == 0) continue;
    if (obfuscated.count(entry.name)) {
      diagnostics.warning(path + ": " + entry.name,
                          "an obfuscated font, which no browser reads; left out");
      continue;
    }
    try {
      target.write(entry.name, zip.read(entry), path + ": " + entry.name, diagnostics);
    } catch (const ImportError& failure) {
      // Skips the leading "path: " of the message, since the path is already given as the place;
      // errors raised in this block must begin that way. One bad entry is reported and the others
      // are still copied.
      diagnostics.error(path, failure.what() + path.size() + 2);
    }
  }

  ImportedBook book;
  std::map<Bytes, ManifestItem> manifest;
  std::vector<std::pair<Bytes, bool>> spine;  // idref, linear
  Bytes ncx_id;
  enum class In { kNone, kTitle, kCreator } in = In::kNone;
  size_t text_begin = 0;
  ForEachTag(*opf, [&](const Tag& tag) {
    const std::string_view name = tag.local_name();
    // Only prefixed names such as dc:title count. The opening tag stores where the text begins,
    // the closing tag cuts it out, and the first non-empty title and creator are kept.
    if ((name == "title" || name == "creator") && tag.name.find(':') != Bytes::npos) {
      if (!tag.closing) {
        in = name == "title" ? In::kTitle : In::kCreator;
        text_begin = tag.end;
      } else if (in != In::kNone) {
        Bytes& slot = in == In::kTitle ? book.title : book.author;
        if (slot.empty())
          slot = CollapseBlanks(UndoCharacterReferences(
              std::string_view(*opf).substr(text_begin, tag.begin - text_begin)));
        in = In::kNone;
      }
    } else if (name == "item" && !tag.closing) {
      ManifestItem item;
      // Manifest links are relative to the package document: with "OEBPS/content.opf",
      // "ch%201.html" becomes "OEBPS/ch 1.html", the form the zip entries and the target use.
      const auto resolved = ResolveHref(opf_path, XmlAttribute(tag, "href"));
      if (!resolved) {
        diagnostics.warning(opf_place, "the manifest item '" + XmlAttribute(tag, "id") +
                                           "' names no file inside the book");
        return;
      }
      item.path = resolved->path;
      item.media_type = XmlAttribute(tag, "media-type");
      item.properties = XmlAttribute(tag, "properties");
      // For a repeated id the first item stays, as emplace does not replace.
      manifest.emplace(XmlAttribute(tag, "id"), std::move(item));
    } else if (name == "spine" && !tag.closing) {
      ncx_id = XmlAttribute(tag, "toc");
    } else if (name == "itemref" && !tag.closing) {
      // A missing linear attribute counts as linear; only "no" takes the page out of the choice
      // for the first page.
      spine.emplace_back(XmlAttribute(tag, "idref"), XmlAttribute(tag, "linear") != "no");
    }
  });

  std::vector<Bytes> pages;
  Bytes first_linear;
  for (const auto& [idref, linear] : spine) {
    const auto item = manifest.find(idref);
    if (item == manifest.end()) {
      diagnostics.warning(opf_place,
                          "the spine names the item '" + idref + "', which the manifest lacks");
      continue;
    }
    // The target may have left the file out although the manifest lists it, so the target is asked
    // and not the zip.
    if (!target.holds(item->second.path)) {
      diagnostics.warning(opf_place, "the spine item '" + idref + "' names '" + item->second.path +
                                         "', which the EPUB does not hold");
      continue;
    }
    pages.push_back(item->second.path);
    if (linear && first_linear.empty()) first_linear = item->second.path;
  }
  // When every page in the spine is non-linear, the first of them opens the book.
  book.home = first_linear.empty() && !pages.empty() ? pages.front() : first_linear;

  // EPUB 3: the navigation document; EPUB 2: the NCX the spine names.
  for (const auto& [id, item] : manifest) {
    // The manifest is ordered by id, not as written, so with several nav items the lowest id that
    // is held is used.
    if (!HasWord(item.properties, "nav") || !target.holds(item.path)) continue;
    const std::optional<Bytes> nav = read_named(item.path);
    if (!nav) continue;
    size_t toc = FindTagWith(*nav, "epub:type=\"toc\"");
    if (toc == Bytes::npos) toc = FindTagWith(*nav, "role=\"doc-toc\"");
    const size_t list = toc == Bytes::npos ? Bytes::npos : FindList(*nav, toc);
    if (list == Bytes::npos) {
      diagnostics.warning(path + ": " + item.path, "the navigation document has no toc list");
      // Leaving the loop with empty contents lets the NCX be tried next.
      break;
    }
    size_t end = 0;
    book.contents =
        NavContents(ReadNavList(*nav, list, end), item.path, path + ": " + item.path, diagnostics);
    break;
  }
  if (book.contents.empty()) {
    const ManifestItem* ncx = nullptr;
    // The NCX named by the spine's toc attribute goes first; otherwise the first manifest item, in
    // id order, with the NCX media type is taken.
    if (const auto named = manifest.find(ncx_id); named != manifest.end()) ncx = &named->second;
    for (const auto& [id, item] : manifest)
      if (!ncx && item.media_type == "application/x-dtbncx+xml") ncx = &item;
    if (ncx && zip.find(ncx->path)) {
      const Bytes text = zip.read(*zip.find(ncx->path));
      book.contents =
          NavContents(ReadNcxNavMap(text), ncx->path, path + ": " + ncx->path, diagnostics);
    }
  }
  if (book.contents.empty()) {
    // No contents of its own: the spine, each page under its title.
    for (const Bytes& page : pages) {
      OutlineEntry entry;
      const std::optional<Bytes> html = read_named(page);
      // A page without a title is listed under its path.
      entry.caption = FitOutlineCaption(PageTitle(html.value_or("")).value_or(page));
      entry.page = page;
      if (!entry.caption.empty() && page.size() <= kTocSlotCapacity) book.contents.push_back(entry);
    }
  }
  // Reached with an empty home only if no spine page was usable; the first contents entry may
  // still name one.
  if (book.home.empty() && !book.contents.empty()) book.home = book.contents.front().page;
  if (book.home.empty()) throw ImportError(opf_place + ": the spine names no page the EPUB holds");
  return book;
}

}  // namespace ebook
