#pragma once
// Book page addresses between their http://ebook/ form, which the viewer and the page protocol
// speak, and the internal scheme the engine loads them through. Every mapping lives here.

#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ebook {

// Pages claimed from http://ebook/ are loaded as <kPageScheme>://ebook/...
inline constexpr char kPageScheme[] = "ebook-page";

// The viewer's own page for a file that the extracted page folder does not hold is loaded as
// <kOwnPageScheme>://ebook<the file's path>, with the file address's query and anchor.
inline constexpr char kOwnPageScheme[] = "ebook-own-page";

// Registers the internal schemes with the engine: standard syntax with a host, not local (the
// engine refuses a redirect from http to a local scheme). Must run before QApplication.
void RegisterPageScheme();

// Percent escapes of bytes 0x80 and above become those bytes again; ASCII escapes (%20, %5C) stay
// as they came, since the page protocol has its own rule for them.
std::string UndoNonAsciiEscapes(std::string_view encoded);

// Whether the address, in any letter case, begins with http://ebook/ (the page protocol's claim).
bool IsBookPageUrl(const QUrl& url);
// An http://ebook/ address as the engine should load it, and the internal address back in its
// http://ebook/ form (non-ASCII escapes undone). Other addresses pass unchanged.
QUrl EngineFormOf(const QUrl& url);
// The one form a request carries from here to the record look-up: UTF-8 bytes, in which what
// undoing the escapes left invalid is replaced as Qt's decoder replaces it (U+FFFD), so that the
// page protocol, its failure page and the viewer all see the same name.
std::string BookPageAddress(const QUrl& url);
// What the browser reports as an address: the http://ebook/ form for book pages, the file's
// address for the viewer's own page in place of a file, the address as it stands for everything
// else; empty for no address.
QString ReportedAddress(const QUrl& url);

// A file of the page folder as a file address, from the form that BaseURL + a page name gives: a
// path, then maybe a query ("?") and an anchor ("#"), neither of which is part of the file's name.
QUrl LocalPageUrl(const QByteArray& path);
// A file address and the address of the viewer's own page in its place, both ways.
QUrl OwnPageUrlOf(const QUrl& file_url);
QUrl FileUrlOf(const QUrl& own_page_url);

}  // namespace ebook
