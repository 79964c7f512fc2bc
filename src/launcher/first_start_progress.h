#pragma once
// While a first start unpacks the runtime (seconds on a small machine), a window of the desktop's
// zenity says what is happening (run as the reader's desktop runs it: dialog_environment.h);
// without zenity or a display, nothing is shown.

#include <sys/types.h>

#include <string>

namespace ebook {

class FirstStartProgress {
 public:
  FirstStartProgress() = default;
  ~FirstStartProgress() { Close(); }
  FirstStartProgress(const FirstStartProgress&) = delete;
  FirstStartProgress& operator=(const FirstStartProgress&) = delete;

  void Show(const std::string& title, const std::string& text);
  // Ends the window; does not wait for a window program that does not end.
  void Close();

 private:
  pid_t window_ = -1;
  int feed_ = -1;
};

}  // namespace ebook
