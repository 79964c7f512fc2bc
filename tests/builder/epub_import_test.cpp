// import of EPUB 2 and 3 books, written here with libzip, and of broken ones.
#include <gtest/gtest.h>
#include <zip.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder_test_support.h"
#include "controls/toc_stream.h"
#include "ebook-build/command_line.h"
#include "ebook-build/import/epub_import.h"
#include "os/os_files.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"
#include "units/archive_image.h"

namespace ebook {
namespace {

using testing_support::BuiltContents;
using testing_support::RunBuilder;
using testing_support::TempFolder;
using ZipFiles = std::vector<std::pair<std::string, std::string>>;

// A zip file of the entries in order, "mimetype" stored as the container format asks.
void WriteZip(const std::string& path, const ZipFiles& files) {
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive even when a file of that name exists, so the result
  // holds the given entries and nothing else.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : files) {
    // The last argument 0 leaves the buffer with the caller: libzip makes no copy and reads the
    // bytes only in zip_close. The strings in files must therefore stay alive and unchanged until
    // then, which is why the loop binds references and not copies.
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    ASSERT_NE(source, nullptr);
    // Once added, the source belongs to the archive, which frees it; it must not be freed here.
    // The returned index is negative on failure, and the compression call below needs it to name
    // the entry.
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << name << ": " << zip_strerror(zip);
    if (name == "mimetype") zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  // Nothing reaches the disk before this call, which reads the sources, compresses them and writes
  // the file. A failure here would leave the test without its input, so it is checked too.
  ASSERT_EQ(zip_close(zip), 0);
}

// Names OEBPS/content.opf as the package file, so a test that wants a readable book has to add its
// OPF under just that path.
constexpr const char* kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
    "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>";

// Builds a package file around the given manifest and spine items. The attributes are glued
// straight onto "<spine", so they must begin with a space: " toc=\"ncx\"" gives <spine toc="ncx">.
// The title holds an escaped ampersand, so a test that expects "Tales & Notes" also checks that
// entities are decoded.
std::string Opf(const std::string& manifest, const std::string& spine,
                const std::string& spine_attributes = "") {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Tales &amp; "
         "Notes</dc:title><dc:creator opf:role=\"aut\">Ann Author</dc:creator></metadata>"
         "<manifest>" +
         manifest + "</manifest><spine" + spine_attributes + ">" + spine + "</spine></package>";
}

// The hrefs are relative to the OPF's folder: text/ch1.xhtml means OEBPS/text/ch1.xhtml in the
// zip. The second chapter's href is percent-encoded, while its zip entry has a real space, so the
// two match only after decoding.
const std::string kChapterItems =
    "<item id=\"cover\" href=\"text/cover.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "<item id=\"c2\" href=\"text/ch%202.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "<item id=\"css\" href=\"style/book.css\" media-type=\"text/css\"/>"
    "<item id=\"font\" href=\"fonts/serif.otf\" media-type=\"font/otf\"/>"
    "<item id=\"pic\" href=\"images/map.png\" media-type=\"image/png\"/>";
// The cover comes first but is marked linear="no", so the first page of the reading order is c1.
const std::string kSpine =
    "<itemref idref=\"cover\" linear=\"no\"/><itemref idref=\"c1\"/><itemref idref=\"c2\"/>";

// The files that the tests' EPUBs share, without an OPF and without a nav or NCX: each test
// appends its own. The mimetype entry stands first because the EPUB container format wants it at
// the start of the zip. Each call returns a new vector, so a test may change its copy freely.
ZipFiles ChapterFiles() {
  return {{"mimetype", "application/epub+zip"},
          {"META-INF/container.xml", kContainer},
          {"OEBPS/text/cover.xhtml", "<html><head><title>Cover</title></head></html>"},
          {"OEBPS/text/ch1.xhtml",
           "<html><head><title>One</title><link href=\"../style/book.css\" rel=\"stylesheet\"/>"
           "</head><body><img src=\"../images/map.png\"/><h2 id=\"s1\">Part</h2></body></html>"},
          {"OEBPS/text/ch 2.xhtml", "<html><head><title>Two</title></head></html>"},
          {"OEBPS/style/book.css", "@font-face { src: url(../fonts/serif.otf) }"},
          {"OEBPS/fonts/serif.otf", "OTTO font bytes"},
          {"OEBPS/images/map.png", "\x89PNG map"}};
}

class EpubImport : public testing::Test {
 protected:
  // Imports the EPUB, builds the folder; the import's result and the book's settings.
  testing_support::RunResult ImportAndBuild(const ZipFiles& files, DevoSettingsValues& settings) {
    // The steps depend on each other: the zip must be closed before the import reads it, and the
    // import writes the book folder that the build then takes as its input.
    WriteZip(folder_ / "in.epub", files);
    const auto imported = RunBuilder({"import", folder_ / "in.epub", "-o", folder_ / "book"});
    EXPECT_EQ(imported.code, kExitDone) << imported.err;
    testing_support::WriteFile(folder_ / "viewer", testing_support::kFakeViewer);
    const auto built =
        RunBuilder({"build", folder_ / "book", "-o", book_, "--viewer", folder_ / "viewer"});
    EXPECT_EQ(built.code, kExitDone) << built.err;
    // Warnings may appear in the output, so it is not compared with an empty string; only the word
    // "error" is ruled out, on top of the exit code.
    EXPECT_EQ(built.err.find("error"), std::string::npos) << built.err;
    // Read from the book.ini that the import wrote, not from the finished book. The settings thus
    // show what the import decided, while BuiltContents(book_) shows what came out of the build.
    settings = ReadDevoSettings(SettingsText(testing_support::ReadFile(folder_ / "book/book.ini")));
    return imported;
  }
  TempFolder folder_;
  // Must stay declared after folder_: members are initialised in the order of their declaration,
  // and this path is made from the folder's.
  const std::string book_ = folder_ / "imported.book";
};

// The nav document holds two nav elements, and the landmarks one comes first. Its only link goes
// to the cover, so a reader that took the first list it met would give "Cover" as the contents.
// The heading "Contents" inside the right nav must not become an entry either.
TEST_F(EpubImport, Epub3NavGivesTheTreeAndTheOpfTheTitleAuthorAndFirstPage) {
  ZipFiles files = ChapterFiles();
  files.emplace_back("OEBPS/nav.xhtml",
                     "<html xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
                     "<nav epub:type=\"landmarks\"><ol><li><a href=\"text/cover.xhtml\">Cover</a>"
                     "</li></ol></nav>"
                     "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>"
                     "<li><a href=\"text/ch1.xhtml\">One</a><ol><li><a "
                     "href=\"text/ch1.xhtml#s1\">One, <em>part</em></a></li></ol></li>"
                     "<li><span>Later</span><ol><li><a href=\"text/ch%202.xhtml\">Two</a></li>"
                     "</ol></li></ol></nav></body></html>");
  // The nav document is found through properties="nav" on its manifest item; it is not in the
  // spine.
  files.emplace_back(
      "OEBPS/content.opf",
      Opf(kChapterItems + "<item id=\"nav\" href=\"nav.xhtml\" "
                          "media-type=\"application/xhtml+xml\" properties=\"nav\"/>",
          kSpine));
  DevoSettingsValues settings;
  ImportAndBuild(files, settings);
  EXPECT_EQ(settings.title, "Tales & Notes");
  EXPECT_EQ(settings.author, "Ann Author");
  EXPECT_EQ(settings.home, "OEBPS/text/ch1.xhtml");  // the cover is not in the reading order
  // Each line is the depth, the title, a bar and the page. "Later" is a span without a link, so
  // its page is empty, yet it still counts as a level and its child "Two" gets depth 1. The em
  // tags vanish from "One, part", and text/ch%202.xhtml, taken relative to OEBPS/nav.xhtml,
  // becomes "OEBPS/text/ch 2.xhtml".
  EXPECT_EQ(BuiltContents(book_),
            (std::vector<std::string>{"0 One | OEBPS/text/ch1.xhtml",
                                      "1 One, part | OEBPS/text/ch1.xhtml#s1", "0 Later | ",
                                      "1 Two | OEBPS/text/ch 2.xhtml"}));
  // The container's paths, fonts and pictures included; its own files left out.
  const auto records = RunBuilder({"list", book_});
  // The list prints the record names in capitals with a tab after each. The tab in the searched
  // text makes sure that the name ends there and is not just the start of a longer one.
  for (const char* kept : {"OEBPS/FONTS/SERIF.OTF\t", "OEBPS/IMAGES/MAP.PNG\t",
                           "OEBPS/STYLE/BOOK.CSS\t", "OEBPS/TEXT/CH 2.XHTML\t"}) {
    EXPECT_NE(records.out.find(kept), std::string::npos) << kept << records.out;
  }
  EXPECT_EQ(records.out.find("META-INF"), std::string::npos);
  EXPECT_EQ(records.out.find("MIMETYPE"), std::string::npos);
}

// Depth comes from navPoint elements standing inside each other: n2 is closed within n1 and gets
// depth 1, n3 follows after it at depth 0. The text element under docTitle lies before navMap and
// must not turn into an entry, and the reference &#49; must come out as the digit 1.
TEST_F(EpubImport, Epub2NcxGivesTheNestedNavPoints) {
  ZipFiles files = ChapterFiles();
  files.emplace_back(
      "OEBPS/toc.ncx",
      "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><docTitle>"
      "<text>Ignored</text></docTitle><navMap>"
      "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>Chapter &#49;</text></navLabel>"
      "<content src=\"text/ch1.xhtml\"/>"
      "<navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>Section</text></navLabel>"
      "<content src=\"text/ch1.xhtml#s1\"/></navPoint></navPoint>"
      "<navPoint id=\"n3\" playOrder=\"3\"><navLabel><text>Chapter 2</text></navLabel>"
      "<content src=\"text/ch%202.xhtml\"/></navPoint></navMap></ncx>");
  // The spine's toc attribute holds the id of the manifest item for the NCX, so both must say
  // "ncx".
  files.emplace_back(
      "OEBPS/content.opf",
      Opf(kChapterItems +
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
          kSpine, " toc=\"ncx\""));
  DevoSettingsValues settings;
  ImportAndBuild(files, settings);
  EXPECT_EQ(settings.title, "Tales & Notes");
  EXPECT_EQ(BuiltContents(book_),
            (std::vector<std::string>{"0 Chapter 1 | OEBPS/text/ch1.xhtml",
                                      "1 Section | OEBPS/text/ch1.xhtml#s1",
                                      "0 Chapter 2 | OEBPS/text/ch 2.xhtml"}));
}

// Broken and hostile EPUBs: an error or a warning naming the place, never a crash.
TEST_F(EpubImport, MalformedInputsAreNamedAndNeverLeaveTheFolder) {
  // One broken book: what is added to ChapterFiles, which OPF it gets, and how the import must
  // end. An empty replace_opf takes the good OPF, and "-" leaves the OPF out altogether.
  struct Case {
    const char* what;
    ZipFiles extra;     // added to a good book without a nav
    Bytes replace_opf;  // instead of the good OPF, when not empty
    int code;           // of the import
    const char* said;   // in its messages
  };
  // Opens 150 lists and closes none, which goes past the limit of 100 levels and also leaves the
  // markup unfinished. The import must report the depth and still end with kExitDone.
  Bytes deep_nav = "<nav epub:type=\"toc\">";
  for (int i = 0; i < 150; ++i) deep_nav += "<ol><li><a href=\"text/ch1.xhtml\">deeper</a>";
  const Case cases[] = {
      {"path escape",
       {{"../escaped.html", "out"}, {"/absolute.html", "out"}},
       "",
       kExitBookErrors,
       "refused '../escaped.html': its name leads outside"},
      {"missing spine item",
       {},
       Opf(kChapterItems, kSpine + "<itemref idref=\"gone\"/>"),
       kExitDone,
       "the spine names the item 'gone', which the manifest lacks"},
      {"spine item without its file",
       {},
       Opf(kChapterItems + "<item id=\"lost\" href=\"text/lost.xhtml\" "
                           "media-type=\"application/xhtml+xml\"/>",
           kSpine + "<itemref idref=\"lost\"/>"),
       kExitDone,
       "names 'OEBPS/text/lost.xhtml', which the EPUB does not hold"},
      {"nav nesting without end",
       {{"OEBPS/nav.xhtml", deep_nav}},
       Opf(kChapterItems +
               "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
               "properties=\"nav\"/>",
           kSpine),
       kExitDone,
       "contents nested deeper than 100 levels"},
      {"DRM",
       {{"META-INF/encryption.xml",
         "<encryption><EncryptedData><EncryptionMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/><CipherData><CipherReference "
         "URI=\"OEBPS/text/ch1.xhtml\"/></CipherData></EncryptedData></encryption>"}},
       "",
       kExitBookErrors,
       "the book is encrypted (DRM)"},
      {"OPF missing", {}, "-", kExitBookErrors, "names 'OEBPS/content.opf', which the EPUB lacks"},
  };
  for (const Case& each : cases) {
    // A folder for each case, so that a file left by one case cannot decide the checks of the
    // next.
    TempFolder folder;
    ZipFiles files = ChapterFiles();
    files.insert(files.end(), each.extra.begin(), each.extra.end());
    if (each.replace_opf != "-")
      files.emplace_back("OEBPS/content.opf",
                         each.replace_opf.empty() ? Opf(kChapterItems, kSpine) : each.replace_opf);
    WriteZip(folder / "in.epub", files);
    // The book goes one level below "out" on purpose: the entry "../escaped.html" would then land
    // at out/escaped.html, still within the temporary folder, where the check below can look for
    // it.
    const auto result = RunBuilder({"import", folder / "in.epub", "-o", folder / "out/book"});
    EXPECT_EQ(result.code, each.code) << each.what << "\n" << result.err;
    EXPECT_NE(result.err.find(each.said), std::string::npos) << each.what << "\n" << result.err;
    EXPECT_FALSE(PathExists(folder / "out/escaped.html")) << each.what;
    // An entry name with a leading slash, taken as it stands, would be written at the root of the
    // file system.
    EXPECT_FALSE(PathExists("/absolute.html"));
    // Cases that end with an error stop here. Those that end with only a warning must leave a
    // folder that can be built, which the rest of the loop proves.
    if (each.code != kExitDone) continue;
    testing_support::WriteFile(folder / "viewer", testing_support::kFakeViewer);
    const auto built = RunBuilder(
        {"build", folder / "out/book", "-o", folder / "b", "--viewer", folder / "viewer"});
    EXPECT_EQ(built.code, kExitDone) << each.what << "\n" << built.err;
  }
}

TEST_F(EpubImport, BrokenZipFilesAreNamed) {
  // The file starts with the signature of a zip's local file header, but the central directory
  // that a zip ends with is absent, so libzip cannot open it.
  testing_support::WriteFile(folder_ / "cut.epub", Bytes("PK\x03\x04", 4) + "cut short here");
  auto result = RunBuilder({"import", folder_ / "cut.epub", "-o", folder_ / "out"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("not a readable zip file"), std::string::npos) << result.err;

  // This one is a sound zip, so opening succeeds and the import fails at the next step, the search
  // for the container file. It has an output folder of its own, apart from the first run's.
  WriteZip(folder_ / "plain.zip", {{"readme.txt", "not a book"}});
  result = RunBuilder({"import", folder_ / "plain.zip", "-o", folder_ / "out2"});
  EXPECT_EQ(result.code, kExitBookErrors);
  EXPECT_NE(result.err.find("not an EPUB: it has no META-INF/container.xml"), std::string::npos)
      << result.err;
}

// Calls ImportEpub directly instead of running the command, since the lower limit is passed in as
// an argument.
TEST_F(EpubImport, AnEntryThatInflatesPastTheBoundIsRefusedAndTheRestKept) {
  ZipFiles files = ChapterFiles();
  files.emplace_back("OEBPS/content.opf", Opf(kChapterItems, kSpine));
  // 3 << 20 is 3,145,728 bytes, against the limit of 1 << 20, or 1,048,576, set below: hence "3
  // MiB" and "1 MiB" in the message. The entry is not in the manifest, so the error also shows
  // that entries are taken from the zip itself and not only from the OPF's list.
  files.emplace_back("OEBPS/bomb.bin", Bytes(3 << 20, '\0'));  // some kilobytes once deflated
  WriteZip(folder_ / "in.epub", files);
  ZipLimits limits;
  limits.entry_bytes = 1 << 20;
  ImportTarget target(folder_ / "out");
  Diagnostics diagnostics;
  const ImportedBook book = ImportEpub(folder_ / "in.epub", target, diagnostics, limits);
  // An ASSERT, because the next check reads the first message and would go out of bounds if there
  // were none.
  ASSERT_EQ(diagnostics.error_count(), 1u);
  EXPECT_EQ(diagnostics.all()[0].text,
            "OEBPS/bomb.bin: inflates to 3 MiB, more than the 1 MiB one file may take");
  EXPECT_FALSE(PathExists(folder_ / "out/OEBPS/bomb.bin"));
  // One refused entry does not end the import: the chapters are still in the target and the first
  // page is still found.
  EXPECT_TRUE(target.holds("OEBPS/text/ch1.xhtml"));
  EXPECT_EQ(book.home, "OEBPS/text/ch1.xhtml");
}

}  // namespace
}  // namespace ebook
