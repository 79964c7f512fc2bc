#pragma once
// What the window tests share: one QApplication per test program (offscreen, the real engine),
// books built in the test with the archive writer, and waits bounded in time.

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "units/byte_text.h"

class QWebEnginePage;

namespace ebook {

// The folders that TMPDIR and XDG_CONFIG_HOME point at for the test that runs now: new and
// empty for each test.
std::string TestTempFolder();
std::string TestConfigFolder();

// A book's archive, record by record.
class TestBook {
 public:
  TestBook& Add(std::string_view name, std::string_view content);
  // Adds a record whose data is not a zlib stream.
  TestBook& AddCorrupt(std::string_view name);
  // Adds a record whose data is `data` as it stands.
  TestBook& AddRaw(std::string_view name, std::string_view data);
  // The settings record from its lines, joined with CR LF.
  TestBook& Settings(const std::vector<std::string>& lines);
  // The table of contents: one top-level node per (caption, page) pair.
  TestBook& Toc(const std::vector<std::pair<std::string, std::string>>& nodes);
  // Makes this book the running program's own (ExeImage).
  void Use() const;
  // Writes the book as the builder makes it, the viewer at `viewer_path` with this archive
  // appended, executable at `path`; false when either file fails.
  bool WriteProgram(const std::string& viewer_path, const std::string& path) const;
  const Bytes& archive() const { return archive_; }

 private:
  Bytes archive_;
};

// DATA with the given characters at 1-based positions; '0' everywhere else, 34 characters.
std::string Data(const std::vector<std::pair<int, char>>& flags);

// A zlib stream of `size` zero bytes: a few hundred kilobytes that inflate to far more.
Bytes ZeroBomb(size_t size);

// A 7 x 5 PNG picture, and a BMP of the given size.
Bytes PngPicture();
Bytes BmpPicture(int width, int height);
// A run-length BMP of any size in a few bytes: its pixels end at once (all black).
Bytes RunLengthBmp(int width, int height);

// Handles events until `done` holds or `limit_ms` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int limit_ms = 15000);
// Handles events for `ms`.
void Pump(int ms);

// Runs a script in the page and returns its result (invalid after 10 s without one).
QVariant RunScript(QWebEnginePage* page, const QString& script);

// Whether TMPDIR holds a page folder (TMP<n>-<m>).
std::vector<std::string> PageFoldersInTemp();

}  // namespace ebook
