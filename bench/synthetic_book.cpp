#include "synthetic_book.h"

#include <cstdio>

#include "units/archive_format.h"
#include "units/archive_writer.h"

namespace ebook::bench {
namespace {

// splitmix64: tiny, and its sequence is fixed, unlike the standard distributions' output.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < bound
  size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }
  // Small ranks far more often than large ones, as word frequencies go in real text.
  size_t skewed_below(size_t bound) { return below(below(below(below(bound) + 1) + 1) + 1); }

 private:
  uint64_t state_;
};

std::vector<std::string> MakeVocabulary(Random& random, size_t size) {
  static const char* const kSyllables[] = {
      "a",   "ka",   "lo",   "mi",  "ne",  "ru",  "sa", "ti", "vo", "da", "pe",  "ber", "gin",
      "tal", "mor",  "shi",  "ven", "qua", "zel", "or", "en", "is", "um", "tra", "ple", "con",
      "ex",  "ment", "tion", "ly",  "ing", "er",  "st", "ha", "we", "bo", "fi",  "ju",  "ce"};
  constexpr size_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);
  std::vector<std::string> words;
  words.reserve(size);
  while (words.size() < size) {
    std::string word;
    const size_t syllables = 1 + random.below(4);
    for (size_t i = 0; i < syllables; ++i) word += kSyllables[random.below(kSyllableCount)];
    words.push_back(std::move(word));
  }
  return words;
}

std::string PageName(size_t index) {
  char digits[32];  // room for the largest size_t, so that no name is ever cut short
  std::snprintf(digits, sizeof digits, "P%05zu.HTM", index);
  return digits;
}

class PageWriter {
 public:
  PageWriter(Random& random, const std::vector<std::string>& words, size_t page_count)
      : random_(random), words_(words), page_count_(page_count) {}

  Bytes page(const std::string& name, size_t target_bytes) {
    out_.clear();
    out_.reserve(target_bytes + 2048);
    const std::string title = sentence(3 + random_.below(5), false);
    out_ += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n<title>";
    out_ += title;
    out_ += "</title>\n<link rel=\"stylesheet\" href=\"STYLE.CSS\">\n</head>\n<body>\n<h1>";
    out_ += title;
    out_ += "</h1>\n<!-- ";
    out_ += name;
    out_ += " -->\n";
    while (out_.size() < target_bytes) block();
    out_ += "<p class=\"nav\"><a href=\"" + link() + "\">Back</a> | <a href=\"" + link() +
            "\">Next</a></p>\n</body>\n</html>\n";
    return out_;
  }

 private:
  const std::string& word() { return words_[random_.skewed_below(words_.size())]; }
  std::string link() { return PageName(random_.below(page_count_)); }

  std::string sentence(size_t count, bool with_markup) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      std::string w = word();
      if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      const size_t roll = with_markup ? random_.below(40) : 99;
      if (roll == 0) {
        text += "<b>" + w + "</b>";
      } else if (roll == 1) {
        text += "<i>" + w + "</i>";
      } else if (roll == 2) {
        text += "<a href=\"" + link() + "\" target=\"_self\">" + w + "</a>";
      } else {
        text += w;
      }
    }
    return text;
  }

  void paragraph() {
    // Book editors wrap every paragraph in the same font markup.
    out_ += random_.below(3) == 0 ? "<p align=\"justify\">" : "<p class=\"text\">";
    out_ += "<font face=\"Verdana, Arial, Helvetica\" size=\"2\" color=\"#000000\">";
    const size_t sentences = 2 + random_.below(6);
    for (size_t i = 0; i < sentences; ++i) {
      if (i > 0) out_ += ' ';
      out_ += sentence(5 + random_.below(15), true);
      out_ += random_.below(8) == 0 ? "," : ".";
    }
    out_ += "</font></p>\n";
  }

  void block() {
    const size_t kind = random_.below(20);
    if (kind < 13) {
      paragraph();
    } else if (kind < 15) {
      out_ += "<h2>" + sentence(2 + random_.below(4), false) + "</h2>\n";
    } else if (kind < 17) {
      out_ += "<ul>\n";
      for (size_t i = 0, n = 2 + random_.below(6); i < n; ++i)
        out_ += "  <li><a href=\"" + link() + "\">" + sentence(2 + random_.below(5), false) +
                "</a></li>\n";
      out_ += "</ul>\n";
    } else if (kind < 19) {
      out_ += "<table border=\"1\" cellpadding=\"2\">\n";
      for (size_t r = 0, rows = 2 + random_.below(5); r < rows; ++r) {
        out_ += "  <tr>";
        for (size_t c = 0; c < 3; ++c)
          out_ += "<td>" + sentence(1 + random_.below(3), false) + "</td>";
        out_ += "</tr>\n";
      }
      out_ += "</table>\n";
    } else {
      out_ += "<p><img src=\"IMG/PIC" + std::to_string(random_.below(500)) +
              ".PNG\" width=\"320\" height=\"240\" alt=\"" + word() + "\"></p>\n";
    }
  }

  Random& random_;
  const std::vector<std::string>& words_;
  size_t page_count_;
  Bytes out_;
};

}  // namespace

std::vector<BookPage> MakeSyntheticPages(const BookShape& shape) {
  Random random(shape.seed);
  const std::vector<std::string> words = MakeVocabulary(random, 2000);
  PageWriter writer(random, words, shape.page_count);
  std::vector<BookPage> pages;
  pages.reserve(shape.page_count);
  for (size_t i = 0; i < shape.page_count; ++i) {
    std::string name = PageName(i);
    const bool last = i + 1 == shape.page_count;
    if (!last && i % 10 == 3) name = "IMG/" + name;
    if (!last && i % 10 == 7) name = "A/B/" + name;
    // Sizes vary by +-30% around the mean.
    const size_t spread = shape.mean_page_bytes * 6 / 10 + 1;
    const size_t target = shape.mean_page_bytes * 7 / 10 + random.below(spread);
    Bytes content = writer.page(name, target);
    pages.push_back({std::move(name), std::move(content)});
  }
  return pages;
}

Bytes BuildArchive(const std::vector<BookPage>& pages) {
  Bytes archive;
  AppendRecord(archive, kSettingsRecord,
               "[SETTINGS]\r\nTITLE=Benchmark book\r\nDATA=000000000000000001\r\n");
  // The table of contents is not read here; a few bytes stand in for its tree stream.
  AppendRecord(archive, kTocRecord, Bytes(64, '\x01'));
  for (const BookPage& page : pages) AppendRecord(archive, page.name, page.content);
  return archive;
}

size_t TotalContentBytes(const std::vector<BookPage>& pages) {
  size_t total = 0;
  for (const BookPage& page : pages) total += page.content.size();
  return total;
}

}  // namespace ebook::bench
