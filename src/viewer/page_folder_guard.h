#pragma once
// The extracted page folder must not outlive the program, also when the program is ended by a
// signal: SIGTERM, SIGINT or SIGHUP (a signal ignored when the program started stays ignored, as
// under nohup). While a guard lives, each of them removes every guarded folder and then ends the
// program as the signal would have (its default action, raised again).
//
// Nothing unsafe runs inside the signal handler: it only writes the signal's number to a pipe, and
// the removal runs on the main thread when the event loop (or any nested one: a message box, a
// wait for a page) reads the pipe. A signal that arrives after the last guard's folder was removed
// on a normal close, but before the guard is gone, is raised again when the guard goes.

#include <functional>
#include <string>
#include <utility>

#include <QObject>

namespace ebook {

class PageFolderGuard : public QObject {
 public:
  // Starts catching the signals (the first guard of the process installs the handlers).
  explicit PageFolderGuard(QObject* parent = nullptr);
  // The last guard puts back the handlers that were there before.
  ~PageFolderGuard() override;

  PageFolderGuard(const PageFolderGuard&) = delete;
  PageFolderGuard& operator=(const PageFolderGuard&) = delete;

  // The folder (a BaseURL, as ExtractAllRecords gives it) to remove when a signal comes.
  // `stop_writers`, when given, is called first: what still writes into the folder stops, so that
  // nothing is made in it while it is removed.
  void Guard(const std::string& base_url, std::function<void()> stop_writers = {}) {
    base_url_ = base_url;
    stop_writers_ = std::move(stop_writers);
  }
  const std::string& guarded() const { return base_url_; }
  void StopWriters() const {
    if (stop_writers_) stop_writers_();
  }

 private:
  std::string base_url_;
  std::function<void()> stop_writers_;
};

}  // namespace ebook
