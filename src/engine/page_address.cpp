/*
 * Converts book addresses by swapping the scheme in the encoded text, and file addresses by
 * resetting the parts of a QUrl. EngineFormOf and BookPageAddress are one pair of directions,
 * OwnPageUrlOf and FileUrlOf the other; ReportedAddress picks the way back by scheme. The
 * conversions keep no state between calls.
 */
#include "engine/page_address.h"

#include <QByteArrayView>
#include <QFile>
#include <QWebEngineUrlScheme>

#include "units/byte_text.h"

namespace ebook {
namespace {

constexpr std::string_view kBookPrefix{"http://ebook/"};

// Only the length of `from` is used, so the caller must already know that `encoded` begins with
// it.
QByteArray ReplaceScheme(const QByteArray& encoded, std::string_view from, std::string_view to) {
  return QByteArray(to.data(), static_cast<qsizetype>(to.size())) +
         encoded.mid(static_cast<qsizetype>(from.size()));
}

}  // namespace

void RegisterPageScheme() {
  QWebEngineUrlScheme scheme(kPageScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // Pages fetch their style sheets, pictures and scripts from their own origin.
  scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  // Stands where a file of the page folder is missing; its link back into the book is a file.
  QWebEngineUrlScheme own_page(kOwnPageScheme);
  own_page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  own_page.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  own_page.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(own_page);
}

std::string UndoNonAsciiEscapes(std::string_view encoded) {
  return UndoPercentEscapes(encoded, 0x80);
}

bool IsBookPageUrl(const QUrl& url) {
  const QByteArray encoded = url.toEncoded();
  return LowerAsciiLetters(std::string_view(encoded.constData(), encoded.size()))
      .starts_with(kBookPrefix);
}

QUrl EngineFormOf(const QUrl& url) {
  if (!IsBookPageUrl(url)) return url;
  return QUrl::fromEncoded(ReplaceScheme(url.toEncoded(), "http", kPageScheme));
}

std::string BookPageAddress(const QUrl& url) {
  QByteArray encoded = url.toEncoded();
  if (url.scheme() == QLatin1String(kPageScheme))
    encoded = ReplaceScheme(encoded, kPageScheme, "http");
  // %C3%A9 becomes two bytes of valid UTF-8 and is returned as is; a lone %E9 is invalid and goes
  // through the decoder below.
  std::string undone = UndoNonAsciiEscapes(std::string_view(encoded.constData(), encoded.size()));
  if (QByteArrayView(undone.data(), static_cast<qsizetype>(undone.size())).isValidUtf8())
    return undone;
  return QString::fromUtf8(undone.data(), static_cast<qsizetype>(undone.size()))
      .toUtf8()
      .toStdString();
}

QString ReportedAddress(const QUrl& url) {
  if (url.isEmpty()) return {};
  if (url.scheme() == QLatin1String(kPageScheme))
    return QString::fromStdString(BookPageAddress(url));
  if (url.scheme() == QLatin1String(kOwnPageScheme)) return FileUrlOf(url).toString();
  return url.toString();
}

// The anchor is cut off first, so a "?" behind the "#" stays in it: a.htm#x?y has the anchor x?y
// and no query.
QUrl LocalPageUrl(const QByteArray& path) {
  const qsizetype anchor = path.indexOf('#');
  const QByteArray before_anchor = anchor < 0 ? path : path.left(anchor);
  const qsizetype query = before_anchor.indexOf('?');
  QUrl url =
      QUrl::fromLocalFile(QFile::decodeName(query < 0 ? before_anchor : before_anchor.left(query)));
  if (query >= 0) url.setQuery(QString::fromUtf8(before_anchor.mid(query + 1)));
  if (anchor >= 0) url.setFragment(QString::fromUtf8(path.mid(anchor + 1)));
  return url;
}

QUrl OwnPageUrlOf(const QUrl& file_url) {
  QUrl own = file_url;
  own.setScheme(QString::fromLatin1(kOwnPageScheme));
  own.setHost(QStringLiteral("ebook"));
  return own;
}

QUrl FileUrlOf(const QUrl& own_page_url) {
  QUrl file = own_page_url;
  file.setScheme(QStringLiteral("file"));
  // The host must go, since toLocalFile would put a remaining one before the path, as in
  // //ebook/t/b/x.htm, and the folder comparison would fail.
  file.setHost(QString());
  return file;
}

}  // namespace ebook
