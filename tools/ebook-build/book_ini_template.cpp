/*
 * Produces the text of a settings file for a new book, and a random identifier to put into it. The
 * two functions share no state: the caller gets or makes the number and hands it to the text
 * builder. The text is assembled line by line from fixed comments, fixed defaults and the few
 * values in the settings struct.
 */
#include "ebook-build/book_ini_template.h"

#include <array>
#include <cstdio>
#include <random>

namespace ebook {

namespace {

// What the builder's checks call each position, with its values.
constexpr std::array<std::string_view, 34> kDataPositions = {
    "1 Back button: 1 shown",
    "2 Next button: 1 shown",
    "3 Reload button: 1 shown",
    "4 Home button: 1 shown",
    "5 Stop button: 1 shown",
    "6 Search button: 1 shown",
    "7 Print button: 1 shown",
    "8 About button: 1 shown",
    "9 Exit button: 1 shown",
    "10 Content button: 1 shown",
    "11 context menu: 1 none in pages, other the browser's own",
    "12 no meaning",
    "13 no meaning",
    "14 no meaning",
    "15 no meaning",
    "16 logo: 1 toolbar/logo.bmp, 2 none, other the built-in one",
    "17 logo stretched to its place: 1 yes (with 16 at 1)",
    "18 pages: 1 extracted into a temporary folder, other served by the protocol",
    "19 toolbar: 1 none",
    "20 reading order: 1 the contents (Back/Next step through it), 0 Back/Next follow the "
    "history, other as 0 but Back/Next never move",
    "21 no meaning",
    "22 no meaning",
    "23 no meaning",
    "24 no meaning",
    "25 no meaning",
    "26 no meaning",
    "27 automatic page advance every [cNav] interval seconds: 1 on",
    "28 no meaning",
    "29 window border: 0 none, 1 single, 2 sizeable, 3 tool window, 4 sizeable tool window; "
    "other sizeable",
    "30 placement (29 at 1 or 2): 0 centred, 1 minimised, 2 maximised, other the system's",
    "31 minimise box (29 at 1 or 2): 0 none",
    "32 maximise box (29 at 1 or 2): 0 none",
    "33 system menu (29 at 1 or 2): 0 none",
    "34 toolbar at the bottom: 1 yes",
};

}  // namespace

Bytes FreshBookNumber() {
  std::random_device source;
  std::array<uint32_t, 4> words{};
  // Each call gives 32 bits, so the four words hold 128; the two masks below fix six of them.
  for (uint32_t& word : words) word = source();
  // Clears bits 12 to 15 and sets them to 4: 0x12345678 becomes 0x12344678, so the third group of
  // the text begins with 4.
  words[1] = (words[1] & 0xFFFF0FFFu) | 0x00004000u;  // version 4
  // Sets the top two bits to binary 10: 0xFFFFFFFF becomes 0xBFFFFFFF, so the fourth group begins
  // with 8, 9, A or B.
  words[2] = (words[2] & 0x3FFFFFFFu) | 0x80000000u;  // the RFC 4122 variant
  // The text takes 38 characters, braces and hyphens included, and one more for the closing zero.
  char text[40];
  // The middle words are split in halves to fit the groups. The low half of words[2] and the whole
  // of words[3] together make the last group of twelve digits.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", words[0], words[1] >> 16,
                words[1] & 0xFFFFu, words[2] >> 16, words[2] & 0xFFFFu, words[3]);
  return text;
}

// The same arguments give the same text, since the number comes from the caller. Values are put in
// as they are, without quoting, so each must be a single line: a line break would begin another
// line of the settings.
Bytes BookIniText(const NewBookSettings& settings, std::string_view enumber) {
  Bytes text;
  const auto line = [&text](std::string_view content) {
    text += content;
    text += "\r\n";
  };
  line("; Settings of the book; a line beginning with ';' is a comment. Remove the ';' to use");
  line("; a setting; the value shown is the viewer's default.");
  line("[cSettings]");
  line("; DATA: one character per position, counted from 1:");
  for (const std::string_view position : kDataPositions) line(";   " + Bytes(position));
  // A character's place decides its meaning, so the string needs one character for each entry of
  // kDataPositions, in the same order.
  line("DATA=" + Bytes(kNewBookData));
  line("; the first page");
  line("home=" + settings.home);
  line("");
  line("[cNav]");
  line("; seconds between pages when DATA position 27 is 1");
  line(";interval=0");
  line("");
  line("[cEve]");
  line("; a message shown at the start and one at closing");
  line(";start=");
  line(";close=");
  line("; the window's size in pixels");
  line(";width=640");
  line(";height=480");
  line("; 1: reopen the page on screen at closing at the next start");
  line(";bookmark=0");
  line("");
  line("[cInfo]");
  line("title=" + settings.title);
  line("; the book's own number: with the title, it keeps its bookmark apart from other books'");
  line("enumber=" + Bytes(enumber));
  // Without an author the line is ";author=", a comment; with one it is "author=" and the name, an
  // active setting.
  line((settings.author.empty() ? ";author=" : "author=") + settings.author);
  line(";email=");
  line(";web=");
  line("; the text of the About box");
  line(";about=");
  line("");
  line("[cTool]");
  line("; what a click on the logo opens");
  line(";logoURL=");
  line("; the toolbar's colours: a name such as clBlue or a number such as $00FF0000");
  line(";bgColor=");
  line(";txColor=");
  line(";buttonheight=45");
  line(";buttonwidth=48");
  line(
      "; the button captions: Back, Next, Reload, Home, Stop, Search, Print, About, Exit, "
      "Content");
  static constexpr std::array<std::string_view, 10> kCaptions = {
      "Back", "Next", "Reload", "Home", "Stop", "Search", "Print", "About", "Exit", "Contents"};
  // The keys count from 1, so Back is BL1 and Contents is BL10. Unlike the colours and sizes
  // above, the captions are written as active settings.
  for (size_t i = 0; i < kCaptions.size(); ++i)
    line("BL" + std::to_string(i + 1) + "=" + Bytes(kCaptions[i]));
  line("");
  line("[search]");
  line(";1=Search current page:");
  line(";2=Search this page");
  line(";3=Search all pages for:");
  line(";4=Search results:");
  line(";5=Close");
  line("; the search's choices until the reader sets their own: results in book order or by");
  line("; relevance (titles holding the text first), and matched in the page's source (markup");
  line("; included) or in the text a reader sees");
  line(";order=book");
  line(";match=source");
  line("");
  line("[PFiles]");
  line("; 1: load toc.txt as the table of contents; UseTOCauto 1: show it at the start");
  // The left side has to be a string object, as two character literals cannot be joined with +.
  // Both keys follow use_toc: without an outline they are 0, and nothing is loaded or shown at the
  // start.
  line(Bytes("UseTOC=") + (settings.use_toc ? "1" : "0"));
  line(Bytes("UseTOCauto=") + (settings.use_toc ? "1" : "0"));
  return text;
}

}  // namespace ebook
