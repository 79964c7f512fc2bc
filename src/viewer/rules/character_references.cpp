/*
 * Decodes HTML character references in book text, and makes a clean title from a title's bytes.
 * DecodeCharacterReferences copies plain text over and hands each "&" to the numeric or the named
 * reader. A reader appends the character itself and returns how many units of the text it used; 0
 * means that it appended nothing, and the "&" then stays as text. TitleText runs the bytes through
 * DecodeBookText first, then through this decoder, and trims last.
 */
#include "viewer/rules/character_references.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "viewer/rules/book_text.h"

namespace ebook {
namespace {

// The Latin-1 names, for U+00A0 to U+00FF in order. Pages may write them without the ";".
constexpr std::array<const char*, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// One name without its "&" and ";", and its character. A single UTF-16 unit is enough for a code,
// since no character in the table lies past U+FFFF.
struct NamedReference {
  const char* name;
  char16_t code;
  bool without_semicolon = false;  // also recognised without its ";"
};

// The other names of HTML 4, "&apos;", and the capital forms that HTML keeps of the oldest ones.
// "&lang;" and "&rang;" are the angle brackets HTML reads them as today.
constexpr NamedReference kNamedReferences[] = {
    {"quot", 0x22, true}, {"amp", 0x26, true}, {"lt", 0x3C, true},  {"gt", 0x3E, true},
    {"QUOT", 0x22, true}, {"AMP", 0x26, true}, {"LT", 0x3C, true},  {"GT", 0x3E, true},
    {"COPY", 0xA9, true}, {"REG", 0xAE, true}, {"apos", 0x27},      {"OElig", 0x152},
    {"oelig", 0x153},     {"Scaron", 0x160},   {"scaron", 0x161},   {"Yuml", 0x178},
    {"fnof", 0x192},      {"circ", 0x2C6},     {"tilde", 0x2DC},    {"Alpha", 0x391},
    {"Beta", 0x392},      {"Gamma", 0x393},    {"Delta", 0x394},    {"Epsilon", 0x395},
    {"Zeta", 0x396},      {"Eta", 0x397},      {"Theta", 0x398},    {"Iota", 0x399},
    {"Kappa", 0x39A},     {"Lambda", 0x39B},   {"Mu", 0x39C},       {"Nu", 0x39D},
    {"Xi", 0x39E},        {"Omicron", 0x39F},  {"Pi", 0x3A0},       {"Rho", 0x3A1},
    {"Sigma", 0x3A3},     {"Tau", 0x3A4},      {"Upsilon", 0x3A5},  {"Phi", 0x3A6},
    {"Chi", 0x3A7},       {"Psi", 0x3A8},      {"Omega", 0x3A9},    {"alpha", 0x3B1},
    {"beta", 0x3B2},      {"gamma", 0x3B3},    {"delta", 0x3B4},    {"epsilon", 0x3B5},
    {"zeta", 0x3B6},      {"eta", 0x3B7},      {"theta", 0x3B8},    {"iota", 0x3B9},
    {"kappa", 0x3BA},     {"lambda", 0x3BB},   {"mu", 0x3BC},       {"nu", 0x3BD},
    {"xi", 0x3BE},        {"omicron", 0x3BF},  {"pi", 0x3C0},       {"rho", 0x3C1},
    {"sigmaf", 0x3C2},    {"sigma", 0x3C3},    {"tau", 0x3C4},      {"upsilon", 0x3C5},
    {"phi", 0x3C6},       {"chi", 0x3C7},      {"psi", 0x3C8},      {"omega", 0x3C9},
    {"thetasym", 0x3D1},  {"upsih", 0x3D2},    {"piv", 0x3D6},      {"ensp", 0x2002},
    {"emsp", 0x2003},     {"thinsp", 0x2009},  {"zwnj", 0x200C},    {"zwj", 0x200D},
    {"lrm", 0x200E},      {"rlm", 0x200F},     {"ndash", 0x2013},   {"mdash", 0x2014},
    {"lsquo", 0x2018},    {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"ldquo", 0x201C},
    {"rdquo", 0x201D},    {"bdquo", 0x201E},   {"dagger", 0x2020},  {"Dagger", 0x2021},
    {"bull", 0x2022},     {"hellip", 0x2026},  {"permil", 0x2030},  {"prime", 0x2032},
    {"Prime", 0x2033},    {"lsaquo", 0x2039},  {"rsaquo", 0x203A},  {"oline", 0x203E},
    {"frasl", 0x2044},    {"euro", 0x20AC},    {"image", 0x2111},   {"weierp", 0x2118},
    {"real", 0x211C},     {"trade", 0x2122},   {"alefsym", 0x2135}, {"larr", 0x2190},
    {"uarr", 0x2191},     {"rarr", 0x2192},    {"darr", 0x2193},    {"harr", 0x2194},
    {"crarr", 0x21B5},    {"lArr", 0x21D0},    {"uArr", 0x21D1},    {"rArr", 0x21D2},
    {"dArr", 0x21D3},     {"hArr", 0x21D4},    {"forall", 0x2200},  {"part", 0x2202},
    {"exist", 0x2203},    {"empty", 0x2205},   {"nabla", 0x2207},   {"isin", 0x2208},
    {"notin", 0x2209},    {"ni", 0x220B},      {"prod", 0x220F},    {"sum", 0x2211},
    {"minus", 0x2212},    {"lowast", 0x2217},  {"radic", 0x221A},   {"prop", 0x221D},
    {"infin", 0x221E},    {"ang", 0x2220},     {"and", 0x2227},     {"or", 0x2228},
    {"cap", 0x2229},      {"cup", 0x222A},     {"int", 0x222B},     {"there4", 0x2234},
    {"sim", 0x223C},      {"cong", 0x2245},    {"asymp", 0x2248},   {"ne", 0x2260},
    {"equiv", 0x2261},    {"le", 0x2264},      {"ge", 0x2265},      {"sub", 0x2282},
    {"sup", 0x2283},      {"nsub", 0x2284},    {"sube", 0x2286},    {"supe", 0x2287},
    {"oplus", 0x2295},    {"otimes", 0x2297},  {"perp", 0x22A5},    {"sdot", 0x22C5},
    {"lceil", 0x2308},    {"rceil", 0x2309},   {"lfloor", 0x230A},  {"rfloor", 0x230B},
    {"lang", 0x27E8},     {"rang", 0x27E9},    {"loz", 0x25CA},     {"spades", 0x2660},
    {"clubs", 0x2663},    {"hearts", 0x2665},  {"diams", 0x2666},
};

// Longer than every name: a run past it is no reference.
constexpr size_t kLongestName = 8;

bool IsAsciiAlphanumeric(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// True only for the whole name in the same letter case: "Alpha" and "alpha" are different
// characters. The length is checked before each unit is read, so a run shorter than the name ends
// the comparison in time.
bool SameName(std::u16string_view run, const char* name) {
  size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i == run.size() || run[i] != static_cast<char16_t>(name[i])) return false;
  }
  return i == run.size();
}

// Codes past U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D
// and 0xDE00. The caller must have ruled out lone surrogates and values past U+10FFFF.
void AppendCodePoint(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

// The value of a digit, or -1 for a character that ends the number; letters count only in
// hexadecimal.
int DigitValue(char16_t c, bool hex) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (!hex) return -1;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "&#..." at `at`: appends its character and returns its length, or 0 when no digit follows.
size_t NumericReference(std::u16string_view text, size_t at, std::u16string& out) {
  // Steps over "&#", which the caller has already seen.
  size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
  if (hex) ++i;
  const size_t digits = i;
  char32_t value = 0;
  for (int digit; i < text.size() && (digit = DigitValue(text[i], hex)) >= 0; ++i) {
    // Held just past the last code point, so that a long run of digits cannot overflow.
    value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
  }
  // "&#;" and "&#x" hold no digits: nothing has been appended yet, so the caller can keep the "&"
  // as text.
  if (i == digits) return 0;
  // The ";" is optional after a number: "&#65 b" reads "A b". When it is there it belongs to the
  // reference and must be counted in the length.
  if (i < text.size() && text[i] == u';') ++i;
  // Zero, surrogate halves and values past the last code point name no character, so U+FFFD, the
  // replacement character, stands in for them. This also keeps AppendCodePoint within its range.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    value = 0xFFFD;
  } else if (value >= 0x80 && value <= 0x9F) {
    // Numbers in this range are read as Windows-1252 bytes, as HTML does: "&#150;" is byte 0x96
    // and gives the en dash U+2013, not a control character.
    value = Windows1252Char(static_cast<unsigned char>(value));
  }
  AppendCodePoint(out, value);
  return i - at;
}

// "&name" at `at`: appends its character and returns its length, or 0 when it names none.
size_t NamedReferenceAt(std::u16string_view text, size_t at, std::u16string& out) {
  // The run stops at nine units, one more than the longest name. A longer word is thus never taken
  // for a whole name, and a long run of letters is not read to its end for each "&".
  size_t end = at + 1;
  while (end < text.size() && end - at - 1 <= kLongestName && IsAsciiAlphanumeric(text[end])) ++end;
  const std::u16string_view run = text.substr(at + 1, end - at - 1);
  // A lone "&", as in "a & b", ends here.
  if (run.empty()) return 0;
  if (end < text.size() && text[end] == u';') {
    // No name is in both tables; the one that begins with "&amp;", "&lt;" and "&gt;" first.
    for (const NamedReference& named : kNamedReferences) {
      if (SameName(run, named.name)) {
        out += named.code;
        // The name and the two units around it, "&" and ";".
        return run.size() + 2;
      }
    }
    for (size_t i = 0; i < kLatin1Names.size(); ++i) {
      if (SameName(run, kLatin1Names[i])) {
        // The place in the table is the offset from U+00A0: "copy" stands at 9 and gives U+00A9.
        out += static_cast<char16_t>(0xA0 + i);
        return run.size() + 2;
      }
    }
  }
  // Without its ";" only an old name counts, the longest one that the run begins with, as
  // "&copy2024" reads "©2024".
  size_t best = 0;
  char16_t code = 0;
  // Keeps the longest name that the run begins with. As only a longer name replaces the one held,
  // the order in which the two tables are gone through does not matter.
  const auto consider = [&](const char* name, char16_t value) {
    const size_t length = std::char_traits<char>::length(name);
    if (length > best && length <= run.size() && SameName(run.substr(0, length), name)) {
      best = length;
      code = value;
    }
  };
  for (size_t i = 0; i < kLatin1Names.size(); ++i)
    consider(kLatin1Names[i], static_cast<char16_t>(0xA0 + i));
  for (const NamedReference& named : kNamedReferences) {
    // Newer names need their ";": "&alpha" without it stays as written. "&notin;" was found whole
    // above, but "&notit;" matches no whole name and falls back to "not", which leaves "it;" as
    // text.
    if (named.without_semicolon) consider(named.name, named.code);
  }
  if (best == 0) return 0;
  out += code;
  // The name and its "&"; what follows the name in the run is left for the caller to copy.
  return best + 1;
}

}  // namespace

// Goes through the text once and does not read its own output again, so "&amp;lt;" gives "&lt;"
// and not "<". The reserved size is enough, as a reference is longer than the character it gives.
std::u16string DecodeCharacterReferences(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] != u'&') {
      // The text up to the next reference goes over in one piece.
      const size_t next = text.find(u'&', at);
      const size_t end = next == std::u16string_view::npos ? text.size() : next;
      out.append(text.substr(at, end - at));
      at = end;
      continue;
    }
    const bool numeric = at + 1 < text.size() && text[at + 1] == u'#';
    // Both readers write to `out` themselves, so only the place in the text is left to move on
    // here.
    const size_t used = numeric ? NumericReference(text, at, out) : NamedReferenceAt(text, at, out);
    if (used == 0) {
      // Copies the "&" alone and moves on by one, so that the loop goes forward and the text after
      // it is read as usual.
      out += text[at++];
    } else {
      at += used;
    }
  }
  return out;
}

// Trimming comes after decoding, so blanks written as references, such as "&#32;", go from the
// ends too. Control characters are trimmed with the blanks, while a no-break space lies above u' '
// and stays.
std::u16string TitleText(std::string_view title) {
  const std::u16string decoded = DecodeCharacterReferences(DecodeBookText(title));
  size_t begin = 0;
  size_t end = decoded.size();
  while (begin < end && decoded[begin] <= u' ') ++begin;
  while (end > begin && decoded[end - 1] <= u' ') --end;
  // For a title of blanks alone `begin` has reached `end`, and the result is empty.
  return decoded.substr(begin, end - begin);
}

}  // namespace ebook
