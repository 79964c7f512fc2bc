#include "platform/page_address.h"

#include <QWebEngineUrlScheme>

#include "units/byte_text.h"

namespace ebook {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kBookPrefix{"http://ebook/"};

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
}

std::string UndoNonAsciiEscapes(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high >= 8 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += encoded[i];
  }
  return out;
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

QByteArray BookFormBytes(const QUrl& url) {
  QByteArray encoded = url.toEncoded();
  if (url.scheme() == QLatin1String(kPageScheme))
    encoded = ReplaceScheme(encoded, kPageScheme, "http");
  const std::string undone =
      UndoNonAsciiEscapes(std::string_view(encoded.constData(), encoded.size()));
  return QByteArray(undone.data(), static_cast<qsizetype>(undone.size()));
}

QString ReportedAddress(const QUrl& url) {
  if (url.isEmpty()) return {};
  if (url.scheme() == QLatin1String(kPageScheme)) return QString::fromUtf8(BookFormBytes(url));
  return url.toString();
}

std::string_view MimeTypeForName(std::string_view name) {
  const Bytes extension = LowerAsciiLetters(RecordExtension(name));
  struct Type {
    std::string_view extension;
    std::string_view mime;
  };
  static constexpr Type kTypes[] = {{".htm", "text/html"},
                                    {".html", "text/html"},
                                    {".txt", "text/plain"},
                                    {".css", "text/css"},
                                    {".js", "application/javascript"},
                                    {".png", "image/png"},
                                    {".jpg", "image/jpeg"},
                                    {".jpeg", "image/jpeg"},
                                    {".gif", "image/gif"},
                                    {".bmp", "image/bmp"},
                                    {".svg", "image/svg+xml"},
                                    {".ico", "image/x-icon"},
                                    {".webp", "image/webp"}};
  for (const Type& type : kTypes)
    if (extension == type.extension) return type.mime;
  return "application/octet-stream";
}

}  // namespace ebook
