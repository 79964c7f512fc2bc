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

// Registers the internal scheme with the engine: standard syntax with a host, not local (the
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
QByteArray BookFormBytes(const QUrl& url);
// What the browser reports as an address: the http://ebook/ form for book pages, the address as
// it stands for everything else; empty for no address.
QString ReportedAddress(const QUrl& url);

// The reply type of a page by the extension of its name.
std::string_view MimeTypeForName(std::string_view name);

}  // namespace ebook
