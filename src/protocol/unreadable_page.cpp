#include "unreadable_page.h"

#include <cstdio>

namespace ebook {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[5];
          std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string UnreadablePageHtml(std::string_view name, std::string_view reason,
                               std::string_view first_page) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<title>This page cannot be shown</title>"
      "<style>body{font-family:sans-serif;margin:2em;max-width:40em;line-height:1.4}"
      "h1{font-size:1.4em}code{word-break:break-all}</style></head><body>\n"
      "<h1>This page cannot be shown</h1>\n<p>The page <code>" +
      EscapeHtml(name) + "</code> cannot be shown: " + EscapeHtml(reason) + ".</p>\n";
  if (!first_page.empty()) {
    html += "<p><a href=\"" + EscapeHtml(first_page) + "\">Go to the book's first page</a></p>\n";
  }
  html += "</body></html>\n";
  return html;
}

}  // namespace ebook
