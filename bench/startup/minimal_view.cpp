// The yardstick of the viewer's start-up: a program that does nothing but show one web view on a
// profile whose custom scheme serves a book's pages from a folder (the book extracted with
// ebook-build), and that reports the first page as the viewer's probe does, then quits.
//
//   minimal_view <folder> <page> <width>x<height>
//
// Engine set-up as the viewer's: the shared GL contexts, no sandbox only when run as root.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

constexpr char kScheme[] = "minimal-page";

// Book records are named in upper case (a-z only); links in pages may use any case.
QByteArray RecordName(const QString& path) {
  QByteArray name = path.toUtf8();
  while (name.startsWith('/')) name.remove(0, 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

QByteArray MimeType(const QByteArray& name) {
  const QByteArray extension = name.mid(name.lastIndexOf('.') + 1);
  static const std::pair<const char*, const char*> kTypes[] = {
      {"HTM", "text/html"},      {"HTML", "text/html"}, {"CSS", "text/css"},
      {"JS", "text/javascript"}, {"PNG", "image/png"},  {"JPG", "image/jpeg"},
      {"JPEG", "image/jpeg"},    {"GIF", "image/gif"},  {"BMP", "image/bmp"},
      {"SVG", "image/svg+xml"},  {"TXT", "text/plain"}};
  for (const auto& [known, type] : kTypes)
    if (extension == known) return type;
  return "application/octet-stream";
}

class FolderSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit FolderSchemeHandler(QString folder) : folder_(std::move(folder)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QByteArray name = RecordName(job->requestUrl().path(QUrl::FullyDecoded));
    QFile file(folder_ + QLatin1Char('/') + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* reply = new QBuffer(job);
    reply->setData(file.readAll());
    job->reply(MimeType(name), reply);
  }

 private:
  QString folder_;
};

// As the viewer's probe counts: from the start the kernel recorded for this process.
long long MillisecondsSinceProcessStart() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 22; ++number)
    if (!(fields >> field)) return -1;
  const long long ticks = std::atoll(field.c_str());
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 -
         ticks * 1000 / ticks_per_second;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  if (argc != 4 || std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: minimal_view <folder> <page> <width>x<height>\n");
    return 2;
  }
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);

  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString page_name = QString::fromLocal8Bit(argv[2]);

  // Declared before the view: pages go before their profile.
  QWebEngineProfile profile;
  FolderSchemeHandler handler(folder);
  profile.installUrlSchemeHandler(kScheme, &handler);
  QWebEngineView view;
  auto* page = new QWebEnginePage(&profile, &view);
  view.setPage(page);
  view.resize(width, height);

  bool reported = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, &view, [&](bool) {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "minimal_view: first page complete after %lld ms: %s (window %dx%d)\n",
                 MillisecondsSinceProcessStart(), page->url().toString().toLocal8Bit().constData(),
                 view.width(), view.height());
    std::fflush(stderr);
    QTimer::singleShot(0, &view, [&view] { view.close(); });
  });
  page->load(QUrl(QStringLiteral("%1://ebook/%2").arg(QLatin1String(kScheme), page_name)));
  view.show();
  return app.exec();
}
