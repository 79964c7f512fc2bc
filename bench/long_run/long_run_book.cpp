#include "long_run_book.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include "controls/toc_stream.h"
#include "units/archive_writer.h"

namespace ebook::bench {
namespace {

struct Rgb {
  int red, green, blue;
};

Rgb HeadingRgb(size_t number) {
  return {static_cast<int>(number % 251), static_cast<int>((number * 7) % 253),
          static_cast<int>((number * 13) % 255)};
}

std::string Numbered(const char* format, size_t number) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(number));
  return text;
}

// About 2 KB of text, so that a page is a page and not only its markup.
std::string PageHtml(size_t number, size_t page_count) {
  const std::string name = LongRunPageName(number);
  const std::string stem = name.substr(0, name.size() - 4);
  std::string html = "<html><head><title>Page " + std::to_string(number) +
                     "</title><link rel=\"stylesheet\" href=\"" + stem +
                     ".css\"></head><body><h1 id=\"t\">Page " + std::to_string(number) + "</h1>";
  for (int paragraph = 0; paragraph < 6; ++paragraph) {
    html += "<p>Paragraph " + std::to_string(paragraph) + " of page " + std::to_string(number) +
            ": the quick brown fox jumps over the lazy dog, the lazy dog sleeps on while the "
            "reader turns the page and the book goes on without a hand on it.</p>";
  }
  html += "<img id=\"i\" src=\"pics/" + stem + ".png\" alt=\"picture\">";
  html += "<p><a href=\"" + LongRunPageName(number % page_count + 1) + "\">next</a></p>";
  html += "</body></html>";
  return html;
}

std::string StyleSheet(size_t number) {
  const Rgb colour = HeadingRgb(number);
  return "body { font-family: sans-serif; margin: 1em; }\n#t { color: rgb(" +
         std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
         std::to_string(colour.blue) + "); }\nimg { width: 64px; height: 64px; }\n";
}

Bytes Picture(size_t number) {
  const Rgb colour = HeadingRgb(number);
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(colour.red, colour.green, colour.blue));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

Bytes Settings(const LongRunBookShape& shape) {
  std::string data(34, '0');
  data[18 - 1] = shape.extraction ? '1' : '0';
  // The advance starts from the first node of the contents, which start-up selects.
  data[20 - 1] = '1';
  data[27 - 1] = '1';
  const std::vector<std::string> lines = {"[cSettings]",
                                          "DATA=" + data,
                                          "home=" + LongRunPageName(1),
                                          "[cNav]",
                                          "interval=" + std::to_string(shape.interval_seconds),
                                          "[cInfo]",
                                          "title=Long run",
                                          "[PFiles]",
                                          "UseTOC=1",
                                          "UseTOCauto=1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

Bytes Contents(size_t page_count) {
  TocTree tree;
  for (size_t number = 1; number <= page_count; ++number) {
    auto node = std::make_unique<TocNode>();
    node->caption = "Page " + std::to_string(number);
    node->data = MakeTocNodeData(node->caption, LongRunPageName(number));
    tree.top_level.push_back(std::move(node));
  }
  return WriteTocStream(tree);
}

}  // namespace

std::string LongRunPageName(size_t number) {
  return Numbered("p%04u.htm", number);
}

std::string LongRunHeadingColour(size_t number) {
  const Rgb colour = HeadingRgb(number);
  return "rgb(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
         std::to_string(colour.blue) + ")";
}

Bytes BuildLongRunArchive(const LongRunBookShape& shape) {
  Bytes archive;
  AppendRecord(archive, "XSE1.KUVE", Settings(shape));
  AppendRecord(archive, "XTOC.KUVE", Contents(shape.page_count));
  for (size_t number = 1; number <= shape.page_count; ++number) {
    AppendRecord(archive, Numbered("P%04u.HTM", number), PageHtml(number, shape.page_count));
    AppendRecord(archive, Numbered("P%04u.CSS", number), StyleSheet(number));
    AppendRecord(archive, Numbered("PICS/P%04u.PNG", number), Picture(number));
  }
  return archive;
}

}  // namespace ebook::bench
