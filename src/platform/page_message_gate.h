#pragma once
// A page that shows message after message (an alert in a loop, a command link that shows a message
// and follows itself again) would keep the reader from ever reaching the window behind its boxes.
// From a page's second message on, its box offers to stop them; once the reader has said so, the
// page shows no more until another page opens.

namespace ebook {

inline constexpr char kStopPageMessagesText[] = "Do not let this page show more messages";

class PageMessageGate {
 public:
  // The reader has asked this page to show no more messages.
  bool stopped() const { return stopped_; }
  // The next box should offer to stop them.
  bool offer_stop() const { return shown_ > 0; }
  void Shown(bool stop_asked) {
    ++shown_;
    stopped_ = stopped_ || stop_asked;
  }
  // Another page has opened.
  void Reset() {
    shown_ = 0;
    stopped_ = false;
  }

 private:
  int shown_ = 0;
  bool stopped_ = false;
};

}  // namespace ebook
